// The weapon inventory on the player: which of the rig's guns the player carries and which
// one is in hand, one reserve of rounds per gun, the grenade stock, and the HUD's magazine,
// reserve and grenade counts, crosshair and hit marker. Guns are the children of
// `weaponRoot` from `firstWeaponChild` on (child firstWeaponChild + i is gun i); the player
// carries those shown when the inventory starts. A gun hears "doNormal" when it is drawn or
// shown again and "doRetract" when it is put away, and "pickAmmo" with its new reserve
// after an ammunition pick-up.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/ui/graphic.h"

namespace dusk {

class WeaponInventory : public Behaviour {
    DUSK_BEHAVIOUR(WeaponInventory)
  public:
    // --- scene data ---
    Ref<GameObject> weaponRoot;
    std::int32_t firstWeaponChild = 1;
    std::int32_t firstGun = -1;   // gun in hand at the start; -1: the first carried
    std::int32_t grenades = 3;    // grenade stock
    float switchSeconds = 0.35f;  // put-away time before the next gun is drawn
    std::string switchButton = "SwitchWeapon";
    Ref<Text> magazineText;  // HUD counts; each may be left out
    Ref<Text> reserveText;
    Ref<Text> grenadeText;
    Ref<GameObject> crosshair;
    Ref<GameObject> hitMarker;
    float hitMarkerSeconds = 0.15f;

    // --- run time ---
    std::int32_t magazineCount = 0;  // rounds in the magazine of the gun in hand (HUD)
    double lastThrowTime = -1000.0;  // time since level load of the last grenade throw
    bool switchAllowed = true;       // false while a reload runs
    bool hideWeapons = false;        // guns put away (ladders)

    static constexpr int kMaxGuns = 16;

    // Gun index in hand (its child number less firstWeaponChild), -1 with none.
    std::int32_t currentGun() const { return current_; }
    GameObject* currentWeapon() const;
    const std::vector<std::int32_t>& carried() const { return carried_; }
    // Reserve of the gun in hand, and of any gun.
    std::int32_t reserve() const { return reserveOf(current_); }
    std::int32_t reserveOf(std::int32_t gun) const;
    // Adds n rounds to the reserve of the gun in hand / sets it to n.
    void addReserve(std::int32_t n);
    void setReserve(std::int32_t n);
    // An ammunition pick-up: adds `rounds` and tells the gun its new reserve ("pickAmmo").
    void pickAmmo(std::int32_t rounds);
    // Draws the next carried gun; false when switching is not allowed now.
    bool switchWeapon();
    bool switching() const { return pendingGun_ >= 0; }
    void showCrosshair(bool on);
    bool crosshairShown() const { return crosshairOn_; }
    // A shot or strike reached something that takes damage.
    void showHitMarker();
    bool hitMarkerShown() const { return hitMarkerLeft_ > 0.0f; }

    void start() override;
    void update() override;
    void fields(FieldVisitor& v) override;
    void validate(std::vector<std::string>& problems) const override;

  private:
    GameObject* gunObject(std::int32_t gun) const;
    void draw(std::int32_t gun);
    void updateHud();

    std::vector<std::int32_t> carried_;
    std::int32_t reserves_[kMaxGuns] = {};
    std::int32_t current_ = -1;
    std::int32_t pendingGun_ = -1;
    float switchLeft_ = 0.0f;
    bool hidden_ = false;  // hideWeapons as last applied
    bool crosshairOn_ = false;
    float hitMarkerLeft_ = 0.0f;
    std::int32_t shownMagazine_ = -1, shownReserve_ = -1, shownGrenades_ = -1;
};

}  // namespace dusk
