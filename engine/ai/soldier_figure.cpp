// The soldier's figure, animated from its state.
#include "engine/ai/soldier_figure.h"

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/ai/soldier.h"
#include "engine/animation/skeletal_animator.h"
#include "engine/core/runtime.h"

namespace dusk {
namespace {

// Each frame the soldier's velocity, state, health and shot times become a leg clip with its rate
// and yaw, an upper-body clip over it, and a flash and tracer shown by the time since the last
// shot. awake() has to find the soldier first, because update() does nothing without one. update()
// then hands one `now` to animate() and streak(), so both judge the same moment. legsFor() keeps
// no memory, while upperFor() does: each call can change what the next one answers.
constexpr double kFlashSeconds = 0.06;
constexpr double kTracerSeconds = 0.05;
constexpr double kFireSeconds = 0.16;  // the fire clip's kick
constexpr double kThrowSeconds = 0.9;  // the throw clip
constexpr double kHitSeconds = 0.45;   // the flinch clip
constexpr float kStill = 0.25f;        // m/s below which the legs stand
constexpr float kBackwards = 110.0f;   // degrees off the facing past which it backs away
constexpr float kAimingTurn = 30.0f;   // the legs turn at most this far while it aims

void show(GameObject* o, bool on) {
    if (o && o->activeSelf() != on) o->setActive(on);
}

// Depth-first: the flash sits on the rifle, deep in the skeleton.
GameObject* below(GameObject& root, std::string_view name) {
    for (std::size_t i = 0; i < root.childCount(); ++i) {
        GameObject* c = root.child(i);
        // A child is tested before its own subtree and `root` itself is not tested, so of two
        // objects with the same name the first in child order wins.
        if (c->name == name) return c;
        if (GameObject* found = below(*c, name)) return found;
    }
    return nullptr;
}

// Gives the same direction within -180 to 180, both ends included: 270 becomes -90.
float wrapDegrees(float a) {
    while (a > 180.0f) a -= 360.0f;
    while (a < -180.0f) a += 360.0f;
    return a;
}

}  // namespace

void SoldierFigure::awake() {
    for (GameObject* o = object().parent(); o && !soldier_; o = o->parent())
        soldier_ = o->getComponent<Soldier>();
    flash_ = below(object(), "Flash");
    tracer_ = below(object(), "Tracer");
    animator_ = object().getComponent<SkeletalAnimator>();
    // Starting from the real health lets damage taken between awake() and the first update still
    // count as a hit.
    if (const Soldier* s = soldier_.get()) lastHealth_ = s->health;
    if (!soldier_) {
        // A body left behind: no fire, and the pose it died in stays.
        show(flash_.get(), false);
        show(tracer_.get(), false);
        if (animator_) animator_->speed = 0.0f;
    }
}

bool SoldierFigure::flashShown() const {
    return flash_ && flash_->activeSelf();
}

bool SoldierFigure::tracerShown() const {
    return tracer_ && tracer_->activeSelf();
}

void SoldierFigure::update() {
    const Soldier* alive = soldier_.get();
    if (!alive) return;
    const Soldier& s = *alive;
    const double now = context().time().time;
    if (animator_) animate(s, now, context().time().deltaTime);
    streak(s, now);
}

SoldierFigure::Legs SoldierFigure::legsFor(float speed, float heading, bool crouched,
                                           bool aiming) const {
    Legs l;
    // Standing returns yaw 0 as well, so legs turned by a strafe ease back to the facing.
    if (speed < kStill) {
        l.state = crouched ? "crouch_idle" : "idle";
        return l;
    }
    // The legs face the way it goes, so a strafe or a retreat still steps rather than
    // slides; backing away walks backwards, facing front.
    const bool backwards = std::abs(heading) > kBackwards;
    // Backing away flips the yaw by half a turn: a heading of 150 gives 330, wrapped to -30, so
    // the legs turn slightly and step backwards along the true path.
    l.yaw = backwards ? wrapDegrees(heading + 180.0f) : wrapDegrees(heading);
    if (aiming) l.yaw = std::clamp(l.yaw, -kAimingTurn, kAimingTurn);
    float drawnFor = walkSpeed;
    if (crouched) {
        l.state = "crouch_walk";
        drawnFor = crouchSpeed;
    } else if (backwards) {
        l.state = "walk_back";
        drawnFor = backSpeed;
    } else if (speed > 0.5f * (walkSpeed + runSpeed)) {
        l.state = "run";
        drawnFor = runSpeed;
    } else {
        l.state = "walk";
    }
    // The floor of 0.1 keeps a clip speed of zero from dividing by zero. Outside 0.3 to 2 the
    // clamp wins over matching the ground speed: backing away at 4 m/s asks for 2.5 and gets 2.
    l.rate = std::clamp(speed / std::max(drawnFor, 0.1f), 0.3f, 2.0f);
    return l;
}

// The order of the tests is the priority: reload, throw, a clip still playing, a new flinch, fire,
// aim. A hit is reported for one call only, so one that arrives during a reload or a throw shows
// no flinch later.
std::string_view SoldierFigure::upperFor(const Doing& d, double now) {
    // Reads the previous call's choice, so it must come before `chosen_` is overwritten. A reload
    // replaces that choice, which ends a flinch for good even with time left.
    const bool playing = upperUntil_ > now && (chosen_ == "throw" || chosen_ == "hit");
    std::string_view want;
    if (d.reloading) {
        want = "reload";
    } else if (d.lastGrenade >= 0.0 && now - d.lastGrenade < kThrowSeconds) {
        // Counted from the throw and not from `now`, so repeated calls keep the same end: a throw
        // at 10.0 ends at 10.9.
        upperUntil_ = d.lastGrenade + kThrowSeconds;
        want = "throw";
    } else if (playing) {
        want = chosen_;  // a flinch plays out
    } else if (d.hit) {
        upperUntil_ = now + kHitSeconds;
        want = "hit";
    } else if (d.lastShot >= 0.0 && now - d.lastShot < kFireSeconds) {
        // Each new shot starts the kick again, on the other of the two fire states.
        if (d.lastShot != lastShot_) {
            lastShot_ = d.lastShot;
            fireFlip_ = !fireFlip_;
        }
        want = fireFlip_ ? "fire" : "fire2";
    } else if (d.aiming) {
        want = "aim";
    }
    chosen_ = want;
    return want;
}

void SoldierFigure::animate(const Soldier& s, double now, float dt) {
    glm::vec3 v = s.velocity();
    // Vertical motion is dropped so that falling or climbing doesn't count as walking speed.
    v.y = 0.0f;
    const glm::vec3 f = s.object().forward();
    // The angle from the facing to the motion, from their cross and dot products. The lengths
    // cancel, so neither needs normalising, and no motion gives 0.
    const float heading = glm::degrees(std::atan2(v.x * f.z - v.z * f.x, v.x * f.x + v.z * f.z));
    const bool aiming = s.targetInSight() || s.state() == SoldierState::Engage;
    const Legs l = legsFor(glm::length(v), heading, s.crouched(), aiming);
    rate_ = l.rate;
    // Covers a share of the remaining turn, about 0.13 of it for a 16 ms frame at the default
    // rate, and the cap at 1 stops a long frame from overshooting. Wrapping the difference picks
    // the shorter way: from 100 to -100 it turns by 160, not -200.
    yaw_ += wrapDegrees(l.yaw - yaw_) * std::min(1.0f, dt * turnRate);
    object().localRotation = glm::angleAxis(glm::radians(yaw_), glm::vec3(0, 1, 0));
    // `legs_` changes only when play() succeeds, so a refused state is tried again next frame.
    if (l.state != legs_ && animator_->play(l.state)) legs_ = l.state;
    // Set every frame, since the speed can change while the state stays the same.
    animator_->setBaseSpeed(rate_);

    Doing d;
    d.reloading = s.state() == SoldierState::Reload;
    d.aiming = aiming;
    d.hit = s.health < lastHealth_;
    lastHealth_ = s.health;
    d.lastShot = s.lastShotTime();
    d.lastGrenade = s.lastGrenadeTime();
    const std::string_view want = upperFor(d, now);
    if (want == upper_) return;
    if (want.empty()) {
        animator_->stopUpper();
        upper_ = want;
        return;
    }
    const float fade = (want == "fire" || want == "fire2") ? 0.03f : -1.0f;
    // As with the legs, a refused clip leaves `upper_` alone and is retried.
    if (animator_->playUpper(want, fade)) upper_ = want;
}

void SoldierFigure::streak(const Soldier& s, double now) {
    const double sinceShot = now - s.lastShotTime();
    show(flash_.get(), sinceShot >= 0 && sinceShot < kFlashSeconds);
    GameObject* tracer = tracer_.get();
    if (!tracer) return;
    const bool on = sinceShot >= 0 && sinceShot < kTracerSeconds;
    show(tracer, on);
    if (!on) return;
    const glm::vec3 from = flash_ ? flash_->position() : s.eyePoint();
    const glm::vec3 to = s.lastShotEnd();
    const glm::vec3 d = to - from;
    const float len = glm::length(d);
    // Too short a line has no dependable direction, and the division by `len` below needs one.
    if (len < 0.05f) return;
    tracer->setPosition(from + d * 0.5f);
    // quatLookAt points the object's -Z along its argument, so the negated direction turns +Z
    // toward the hit. The z scale then stretches the tracer along the shot about its midpoint.
    tracer->setRotation(glm::quatLookAt(-d / len, glm::vec3(0, 1, 0)));
    tracer->localScale = glm::vec3(0.03f, 0.03f, len);
}

}  // namespace dusk
