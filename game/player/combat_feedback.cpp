// The player's hit markers, damage arc, low-health edges and the battles' kill feed.
#include "game/player/combat_feedback.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/ai/soldier.h"
#include "engine/core/runtime.h"
#include "engine/kit/grenade.h"
#include "engine/kit/weapon_inventory.h"
#include "engine/ui/rect_layout.h"
#include "game/level/enemy_hooks.h"
#include "game/level/scenes.h"
#include "game/player/playercontroller.h"
#include "game/progress/guns.h"

namespace duskline {
namespace {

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
    std::array<char, 32> name{};
    const char* gun = "";
};
Who whoIs(const dusk::Soldier& s) {
    const std::string& tag = s.object().tag;
    const char kind = tag.empty() ? '1' : tag.back();
    const char* role = kind == '2' ? "gunner" : kind == '3' ? "shield" : "rifleman";
    Who w;
    std::snprintf(w.name.data(), w.name.size(), "%s %s", isAllyTag(tag) ? "Ally" : "Enemy", role);
    w.gun = kind == '2' ? "SMG" : "Rifle";
    return w;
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

// A feed row's text: on its band's first child.
dusk::Text* rowText(const dusk::GameObject& row) {
    const dusk::GameObject* t = row.childCount() ? row.child(0) : &row;
    return t->getComponent<dusk::Text>();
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
    v("voices", voices);
    v("enemyDownVoice", enemyDownVoice);
    v("enemyDownGap", enemyDownGap);
}

void CombatFeedback::declareMessages(dusk::MessageTable& t) {
    t.on("Damage", &CombatFeedback::Damage);
}

void CombatFeedback::awake() {
    battle_ = isTeamBattleScene(activeSceneName());
    // The lists a hit looks through are made now, not at the first hit in the middle of play.
    dusk::Runtime& rt = runtime();
    (void)rt.liveList<dusk::Soldier>();
    (void)rt.liveList<dusk::Grenade>();
    // A respawned player is made while the fallen one's rig is still there: the feed goes on.
    for (const CombatFeedback* other : rt.liveList<CombatFeedback>())
        if (other != this && other->lineCount_ > lineCount_) {
            lines_ = other->lines_;
            lineCount_ = other->lineCount_;
        }
    // Room for the longest line, so that showing one allocates nothing.
    if (dusk::GameObject* feed = killFeed.get())
        for (std::size_t i = 0; i < feed->childCount(); ++i)
            if (dusk::Text* t = rowText(*feed->child(i))) t->text.reserve(sizeof(Line::text));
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

    const char* killer = "";
    const char* gun = "";
    Who shooter;
    glm::vec4 color = enemy ? kTheirsLost : kOursLost;
    if (byPlayer) {
        killer = "You";
        color = kOwnKill;
    } else if (const dusk::Soldier* s = shooterOf(rt, soldier.aimPoint(), soldier.team)) {
        shooter = whoIs(*s);
        killer = shooter.name.data();
        gun = shooter.gun;
    } else if (blastNow(rt)) {
        gun = "Grenade";
    }
    const Who victim = whoIs(soldier);
    for (CombatFeedback* f : all) {
        const char* g = gun;
        if (byPlayer) {
            // The gun in the player's hands, by the armory's name.
            const auto* inv = f->object().getComponent<dusk::WeaponInventory>();
            if (const GunRow* row = gunRow(inv ? inv->currentGun() : -1)) g = row->name.data();
        }
        f->addLine(killer, g, victim.name.data(), color);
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
        // Two kills in one burst are one call, not two lines over each other.
        const double now = context().time().time;
        if (now - enemyDownSaid_ >= double(enemyDownGap))
            if (dusk::AudioSource* v = dusk::childAudioSource(
                    voices.get(), std::size_t(std::max(enemyDownVoice, 0)))) {
                v->play();
                enemyDownSaid_ = now;
            }
    } else if (src && hitSound) {
        src->playOneShot(hitSound);
    }
}

void CombatFeedback::Damage(float amount) {
    if (!(amount > 0.0f)) return;
    dusk::Runtime& rt = runtime();
    const glm::vec3 at = object().position() + glm::vec3(0.0f, 1.0f, 0.0f);
    shooterName_[0] = '\0';
    if (const dusk::Soldier* s = shooterOf(rt, at, dusk::kPlayerSide)) {
        shooter_ = &s->object();
        shotFrom_ = s->object().position();
        shooterName_ = whoIs(*s).name;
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
        const Who w = who ? whoIs(*who) : Who{};
        addLine(who ? w.name.data() : "", who ? w.gun : "Grenade", "You", kOursLost);
    }
    lastHealth_ = health;

    // The oldest lines are last, and they go first.
    const int before = lineCount_;
    for (int i = 0; i < lineCount_; ++i) lines_[std::size_t(i)].left -= dt;
    while (lineCount_ > 0 && lines_[std::size_t(lineCount_ - 1)].left <= 0.0f) --lineCount_;
    if (lineCount_ != before) showFeed();
}

// ---------------------------------------------------------------- the kill feed

void CombatFeedback::addLine(const char* killer, const char* gun, const char* victim,
                             glm::vec4 color) {
    if (!battle_) return;
    for (std::size_t i = kFeedLines - 1; i > 0; --i) lines_[i] = lines_[i - 1];
    lineCount_ = std::min(lineCount_ + 1, kFeedLines);
    Line& l = lines_[0];
    std::snprintf(l.text.data(), l.text.size(), "%s%s%s%s%s%s", killer, *killer ? "  " : "",
                  *gun ? "[" : "", gun, *gun ? "]  " : "", victim);
    l.color = color;
    l.left = feedSeconds;
    showFeed();
}

void CombatFeedback::showFeed() {
    dusk::GameObject* feed = killFeed.get();
    if (!feed) return;
    setShown(feed, battle_ && lineCount_ > 0);
    for (std::size_t i = 0; i < feed->childCount(); ++i) {
        dusk::GameObject* row = feed->child(i);
        dusk::Text* t = rowText(*row);
        const bool on = i < std::size_t(lineCount_);
        setShown(row, on);
        if (t && on) {
            t->text = lines_[i].text.data();
            t->color = lines_[i].color;
        }
    }
}

std::vector<std::string> CombatFeedback::feedLines() const {
    std::vector<std::string> out;
    for (int i = 0; i < lineCount_; ++i) out.emplace_back(lines_[std::size_t(i)].text.data());
    return out;
}

}  // namespace duskline
