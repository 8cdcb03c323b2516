// The weapon inventory.
#include "engine/kit/weapon_inventory.h"

#include <algorithm>
#include <limits>

#include "engine/core/context.h"
#include "engine/core/game_object.h"
#include "engine/core/runtime.h"
#include "engine/input/input.h"

namespace dusk {
namespace {

// Keeps the carried guns, their reserves and the HUD in step. start() must run first: it builds
// the carried list and picks the gun in hand, which the reserve and message methods then work on.
// A switch takes two stages: switchWeapon() records the next gun and a delay, and update() counts
// that down and calls draw(). Hiding works by polling, as update() compares the public flag with
// the state it last applied. The HUD is refreshed at the end of both start() and update().
void setCount(Text* t, std::int32_t value, std::int32_t& shown) {
    if (!t || value == shown) return;
    shown = value;
    t->text = std::to_string(value);  // a short number stays in the string's own buffer
}

// Adds in 64 bits so the sum cannot overflow before it is clamped: 20 plus -30 gives 0, and the
// largest 32-bit value plus 1 stays as it is.
std::int32_t clampedSum(std::int32_t a, std::int32_t b) {
    const std::int64_t s = std::int64_t(a) + b;
    return std::int32_t(std::clamp<std::int64_t>(s, 0, std::numeric_limits<std::int32_t>::max()));
}

}  // namespace

void WeaponInventory::fields(FieldVisitor& v) {
    v("weaponRoot", weaponRoot);
    v("firstWeaponChild", firstWeaponChild);
    v("firstGun", firstGun);
    v("grenades", grenades);
    v("switchSeconds", switchSeconds);
    v("switchButton", switchButton);
    v("magazineText", magazineText);
    v("reserveText", reserveText);
    v("grenadeText", grenadeText);
    v("crosshair", crosshair);
    v("hitMarker", hitMarker);
    v("hitMarkerSeconds", hitMarkerSeconds);
}

// Only reports a negative firstWeaponChild; the lookups below treat it as 0.
void WeaponInventory::validate(std::vector<std::string>& problems) const {
    if (!weaponRoot) problems.push_back("weaponRoot: no object holds the guns");
    if (firstWeaponChild < 0) problems.push_back("firstWeaponChild must not be negative");
}

// With firstWeaponChild 1, gun 2 is child 3. A gun of -1 gives null, so callers must test the
// result.
GameObject* WeaponInventory::gunObject(std::int32_t gun) const {
    GameObject* root = weaponRoot.get();
    if (!root || gun < 0) return nullptr;
    return root->child(std::size_t(gun) + std::size_t(std::max(firstWeaponChild, 0)));
}

GameObject* WeaponInventory::currentWeapon() const {
    return gunObject(current_);
}

std::int32_t WeaponInventory::reserveOf(std::int32_t gun) const {
    return gun >= 0 && gun < kMaxGuns ? reserves_[gun] : 0;
}

// A negative n takes rounds away, down to 0. With no gun in hand nothing changes.
void WeaponInventory::addReserve(std::int32_t n) {
    if (current_ >= 0 && current_ < kMaxGuns)
        reserves_[current_] = clampedSum(reserves_[current_], n);
}

void WeaponInventory::setReserve(std::int32_t n) {
    if (current_ >= 0 && current_ < kMaxGuns) reserves_[current_] = std::max(n, 0);
}

// The message carries the new total, not the rounds picked up: 30 held plus 12 sends 42.
void WeaponInventory::pickAmmo(std::int32_t rounds) {
    addReserve(rounds);
    if (GameObject* gun = currentWeapon()) sendMessage(gun, "pickAmmo", reserve());
}

void WeaponInventory::start() {
    carried_.clear();
    current_ = -1;
    if (GameObject* root = weaponRoot.get()) {
        const std::size_t first = std::size_t(std::max(firstWeaponChild, 0));
        // Gun numbers count hidden children too: if the second of four guns is inactive, the list
        // is 0, 2, 3.
        for (std::size_t i = first; i < root->childCount() && carried_.size() < kMaxGuns; ++i)
            if (root->child(i)->activeSelf()) carried_.push_back(std::int32_t(i - first));
    }
    // One carried gun is in hand; the others wait hidden.
    if (!carried_.empty())
        current_ = std::find(carried_.begin(), carried_.end(), firstGun) != carried_.end()
                       ? firstGun
                       : carried_.front();
    // Must follow the scan above, which reads the active flags that this loop clears.
    for (std::int32_t gun : carried_)
        if (gun != current_) gunObject(gun)->setActive(false);
    showCrosshair(false);
    if (hitMarker) hitMarker->setActive(false);
    updateHud();
}

// The old gun is hidden before current_ changes, because currentWeapon() looks it up through
// current_.
void WeaponInventory::draw(std::int32_t gun) {
    if (GameObject* old = currentWeapon()) old->setActive(false);
    current_ = gun;
    if (GameObject* now = currentWeapon()) {
        now->setActive(true);
        sendMessage(now, "doNormal");
    }
}

// Only starts the switch; the old gun stays current until update() calls draw(). A call during a
// switch is refused, so it cannot restart the delay.
bool WeaponInventory::switchWeapon() {
    if (!switchAllowed || hideWeapons || switching() || carried_.size() < 2) return false;
    auto it = std::find(carried_.begin(), carried_.end(), current_);
    const std::size_t at = it == carried_.end() ? 0 : std::size_t(it - carried_.begin());
    // Wraps round: with guns 0, 2, 3 carried and 3 in hand, (2 + 1) % 3 picks gun 0.
    pendingGun_ = carried_[(at + 1) % carried_.size()];
    switchLeft_ = std::max(switchSeconds, 0.0f);
    if (GameObject* old = currentWeapon()) sendMessage(old, "doRetract");
    return true;
}

// The state is kept even without a crosshair object, so crosshairShown() still answers.
void WeaponInventory::showCrosshair(bool on) {
    crosshairOn_ = on;
    if (GameObject* c = crosshair.get(); c && c->activeSelf() != on) c->setActive(on);
}

// A further hit restarts the time rather than adding to it.
void WeaponInventory::showHitMarker() {
    hitMarkerLeft_ = hitMarkerSeconds;
    if (GameObject* m = hitMarker.get()) m->setActive(true);
}

void WeaponInventory::update() {
    Runtime& rt = context().runtime();
    const float dt = rt.time().deltaTime;
    if (const Input* input = rt.context().input(); input && input->pressed(switchButton))
        switchWeapon();
    if (switching()) {
        switchLeft_ -= dt;
        if (switchLeft_ <= 0.0f) {
            const std::int32_t next = pendingGun_;
            // Cleared before draw(), so switching() is already false when the new gun gets its
            // message.
            pendingGun_ = -1;
            draw(next);
        }
    }
    // Acts only when the flag changes, so the gun gets one message per change, not one per frame.
    if (hideWeapons != hidden_) {
        hidden_ = hideWeapons;
        if (GameObject* gun = currentWeapon()) {
            if (hidden_) {
                sendMessage(gun, "doRetract");
                gun->setActive(false);
                showCrosshair(false);
            } else {
                gun->setActive(true);
                sendMessage(gun, "doNormal");
            }
        }
    }
    if (hitMarkerLeft_ > 0.0f) {
        // Unscaled time, so slow motion does not stretch the marker; the switch delay above uses
        // deltaTime.
        hitMarkerLeft_ -= rt.time().unscaledDeltaTime;
        if (hitMarkerLeft_ <= 0.0f)
            if (GameObject* m = hitMarker.get()) m->setActive(false);
    }
    updateHud();
}

// Each text is rewritten only when its number differs from the one last written. The shown values
// start at -1, so a first count of 0 is still written.
void WeaponInventory::updateHud() {
    setCount(magazineText.get(), magazineCount, shownMagazine_);
    setCount(reserveText.get(), reserve(), shownReserve_);
    setCount(grenadeText.get(), grenades, shownGrenades_);
}

}  // namespace dusk
