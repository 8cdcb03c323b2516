// The player's hit markers, damage arc, low-health edges and the battles' kill feed.
#include "game/player/combat_feedback.h"

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/ai/soldier.h"
#include "engine/core/runtime.h"
#include "engine/kit/grenade.h"
#include "engine/kit/weapon_inventory.h"
#include "engine/ui/rect_layout.h"
#include "game/frontend/pref_keys.h"
#include "game/level/enemy_hooks.h"
#include "game/level/scenes.h"
#include "game/player/playercontroller.h"

namespace duskline {
namespace {

constexpr int kFeedLines = 4;
// A soldier's shot and the point it struck meet within this (metres): a hit box is no
// bigger, and two soldiers' shots landing on one body in the same step are rare.
constexpr float kShotReach = 2.5f;
// The arc's pieces, in degrees either side of the bearing (middle first, as in the rig).
constexpr float kArcOffsets[] = {0.0f, -9.0f, 9.0f, -17.0f, 17.0f};
constexpr glm::vec4 kOwnKill{1.0f, 0.85f, 0.35f, 1.0f};
constexpr glm::vec4 kOursLost{1.0f, 0.5f, 0.45f, 1.0f};
constexpr glm::vec4 kTheirsLost{0.65f, 0.82f, 1.0f, 1.0f};

// The battles' soldiers by the template behind their tag (1 rifleman, 2 gunner, 3 shield).
struct Who {
    std::string name;
    std::string gun;
};
Who whoIs(const dusk::Soldier& s) {
    const std::string& tag = s.object().tag;
    const char kind = tag.empty() ? '1' : tag.back();
    const char* role = kind == '2' ? "gunner" : kind == '3' ? "shield" : "rifleman";
    return {std::string(isAllyTag(tag) ? "Ally " : "Enemy ") + role, kind == '2' ? "SMG" : "Rifle"};
}

// The soldier whose shot struck near `at` in this very step: its shot is the one being
// delivered now (the soldiers mark the time and the end of each shot before it lands).
const dusk::Soldier* shooterOf(dusk::Runtime& rt, glm::vec3 at, std::int32_t victimSide) {
    const double now = rt.time().time;
    const dusk::Soldier* best = nullptr;
    float nearest = kShotReach;
    for (const dusk::Soldier* s : rt.liveList<dusk::Soldier>()) {
        if (!s->alive() || s->team == victimSide || s->lastShotTime() != now) continue;
        const float d = glm::distance(s->lastShotEnd(), at);
        if (d < nearest) nearest = d, best = s;
    }
    return best;
}

const dusk::Grenade* blastNow(dusk::Runtime& rt) {
    for (const dusk::Grenade* g : rt.liveList<dusk::Grenade>())
        if (g->exploded) return g;
    return nullptr;
}

void setShown(dusk::GameObject* o, bool on) {
    if (o && o->activeSelf() != on) o->setActive(on);
}

}  // namespace

void CombatFeedback::fields(dusk::FieldVisitor& v) {
    v("killMarker", killMarker);
    v("audioSource", audioSource);
    v("hitSound", hitSound);
    v("killSound", killSound);
    v("damageIndicator", damageIndicator);
    v("indicatorRadius", indicatorRadius);
    v("indicatorSeconds", indicatorSeconds);
    v("lowHealth", lowHealth);
    v("lowHealthStart", lowHealthStart);
    v("killFeed", killFeed);
    v("feedSeconds", feedSeconds);
    v("killMarkerSeconds", killMarkerSeconds);
}

void CombatFeedback::declareMessages(dusk::MessageTable& t) {
    t.on("Damage", &CombatFeedback::Damage);
}

void CombatFeedback::awake() {
    battle_ = isTeamBattleScene(activeSceneName());
    // A respawned player is made while the fallen one's rig is still there: the feed goes on.
    for (const CombatFeedback* other : runtime().liveList<CombatFeedback>())
        if (other != this && other->lines_.size() > lines_.size()) lines_ = other->lines_;
    setShown(killMarker.get(), false);
    setShown(damageIndicator.get(), false);
    setShown(lowHealth.get(), false);
    showFeed();
}

// ---------------------------------------------------------------- what reaches it

void CombatFeedback::soldierHit(dusk::Soldier& soldier, bool byPlayer) {
    // The hook runs before a killing hit lays the soldier down: alive with no health left is
    // the killing hit, and a hit on a body is no hit at all.
    if (!soldier.alive()) return;
    const bool killed = soldier.health <= 0.0f;
    dusk::Runtime& rt = soldier.runtime();
    const auto& all = rt.liveList<CombatFeedback>();
    if (all.empty()) return;
    const bool enemy = isEnemyTag(soldier.object().tag);
    if (byPlayer && enemy)
        for (CombatFeedback* f : all) f->playerHit(killed);
    if (!killed) return;

    std::string killer, gun;
    glm::vec4 color = enemy ? kTheirsLost : kOursLost;
    if (byPlayer) {
        killer = "You";
        color = kOwnKill;
    } else if (const dusk::Soldier* s = shooterOf(rt, soldier.aimPoint(), soldier.team)) {
        const Who w = whoIs(*s);
        killer = w.name;
        gun = w.gun;
    } else if (blastNow(rt)) {
        gun = "Grenade";
    }
    for (CombatFeedback* f : all) {
        std::string g = gun;
        if (byPlayer) {
            // The gun in the player's hands, by the armory's name.
            const auto* inv = f->object().getComponent<dusk::WeaponInventory>();
            if (auto named = keys::gun(inv ? inv->currentGun() : -1)) g = std::string(named->name);
        }
        f->addLine((killer.empty() ? "" : killer + "  ") + (g.empty() ? "" : "[" + g + "]  ") +
                       whoIs(soldier).name,
                   color);
    }
}

void CombatFeedback::playerHit(bool killed) {
    ++hits_;
    dusk::AudioSource* src = audioSource.get();
    if (killed) {
        ++kills_;
        killMarkerLeft_ = killMarkerSeconds;
        setShown(killMarker.get(), true);
        if (src && killSound) src->playOneShot(killSound);
    } else if (src && hitSound) {
        src->playOneShot(hitSound);
    }
}

void CombatFeedback::Damage(float amount) {
    if (!(amount > 0.0f)) return;
    dusk::Runtime& rt = runtime();
    const glm::vec3 at = object().position() + glm::vec3(0.0f, 1.0f, 0.0f);
    if (const dusk::Soldier* s = shooterOf(rt, at, dusk::kPlayerSide)) {
        shooter_ = &s->object();
        shotFrom_ = s->object().position();
    } else if (const dusk::Grenade* g = blastNow(rt)) {
        shooter_ = nullptr;
        shotFrom_ = g->object().position();
    } else {
        return;  // a fall: it comes from nowhere
    }
    indicatorLeft_ = indicatorSeconds;
    setShown(damageIndicator.get(), true);
    placeIndicator();
}

// ---------------------------------------------------------------- every frame

glm::vec3 CombatFeedback::shooterPoint() const {
    // The shooter followed while he lives; after that, where he fired from.
    if (const dusk::GameObject* s = shooter_.get()) return s->position();
    return shotFrom_;
}

void CombatFeedback::placeIndicator() {
    dusk::GameObject* arc = damageIndicator.get();
    if (!arc) return;
    glm::vec3 d = glm::inverse(object().rotation()) * (shooterPoint() - object().position());
    indicatorAngle_ =
        std::abs(d.x) + std::abs(d.z) > 1e-4f ? glm::degrees(std::atan2(d.x, d.z)) : 0.0f;
    const float alpha = std::clamp(indicatorLeft_ / std::max(indicatorSeconds, 1e-3f), 0.0f, 1.0f);
    for (std::size_t i = 0; i < arc->childCount() && i < std::size(kArcOffsets); ++i) {
        dusk::GameObject* piece = arc->child(i);
        const float a = glm::radians(indicatorAngle_ + kArcOffsets[i]);
        if (auto* r = piece->getComponent<dusk::RectLayout>())
            r->anchoredPosition = glm::vec2(std::sin(a), std::cos(a)) * indicatorRadius;
        if (auto* img = piece->getComponent<dusk::Image>()) img->setFadeAlpha(alpha);
    }
}

void CombatFeedback::update() {
    const float dt = context().time().unscaledDeltaTime;
    if (killMarkerLeft_ > 0.0f && (killMarkerLeft_ -= dt) <= 0.0f)
        setShown(killMarker.get(), false);
    if (indicatorLeft_ > 0.0f) {
        indicatorLeft_ -= dt;
        if (indicatorLeft_ <= 0.0f)
            setShown(damageIndicator.get(), false);
        else
            placeIndicator();
    }

    const auto* pc = object().getComponent<playercontroller>();
    const float health = pc ? pc->hitpoints : 100.0f;
    // The edges redden as health runs low and beat once it is critical; a dead player's view
    // is the death sequence's.
    const float start = std::max(lowHealthStart, 1.0f);
    float strength = health > 0.0f ? std::clamp((start - health) / start, 0.0f, 1.0f) : 0.0f;
    if (strength > 0.0f) {
        pulse_ += dt;
        if (health < 25.0f) strength *= 0.75f + 0.25f * std::sin(pulse_ * 7.0f);
    }
    if (dusk::GameObject* edge = lowHealth.get()) {
        setShown(edge, strength > 0.0f);
        if (strength > 0.0f)
            for (std::size_t i = 0; i < edge->childCount(); ++i)
                if (auto* img = edge->child(i)->getComponent<dusk::Image>())
                    img->setFadeAlpha(strength);
    }

    if (battle_ && health <= 0.0f && lastHealth_ > 0.0f && !deathTold_) {
        deathTold_ = true;
        const dusk::GameObject* s = shooter_.get();
        const dusk::Soldier* who = s ? s->getComponent<dusk::Soldier>() : nullptr;
        if (who) {
            const Who w = whoIs(*who);
            addLine(w.name + "  [" + w.gun + "]  You", kOursLost);
        } else {
            addLine("[Grenade]  You", kOursLost);
        }
    }
    lastHealth_ = health;

    bool changed = false;
    for (Line& l : lines_) changed |= (l.left -= dt) <= 0.0f;
    if (changed) {
        std::erase_if(lines_, [](const Line& l) { return l.left <= 0.0f; });
        showFeed();
    }
}

// ---------------------------------------------------------------- the kill feed

void CombatFeedback::addLine(std::string text, glm::vec4 color) {
    if (!battle_) return;
    lines_.insert(lines_.begin(), Line{std::move(text), color, feedSeconds});
    if (lines_.size() > std::size_t(kFeedLines)) lines_.resize(kFeedLines);
    showFeed();
}

void CombatFeedback::showFeed() {
    dusk::GameObject* feed = killFeed.get();
    if (!feed) return;
    setShown(feed, battle_ && !lines_.empty());
    for (std::size_t i = 0; i < feed->childCount(); ++i) {
        dusk::GameObject* row = feed->child(i);
        auto* t = row->getComponentInChildren<dusk::Text>(true);
        const bool on = i < lines_.size();
        setShown(row, on);
        if (t && on) {
            t->text = lines_[i].text;
            t->color = lines_[i].color;
        }
    }
}

std::vector<std::string> CombatFeedback::feedLines() const {
    std::vector<std::string> out;
    for (const Line& l : lines_) out.push_back(l.text);
    return out;
}

}  // namespace duskline
