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

constexpr double kFlashSeconds = 0.06;
constexpr double kTracerSeconds = 0.05;
constexpr double kFireSeconds = 0.16;   // the fire clip's kick
constexpr double kThrowSeconds = 0.9;   // the throw clip
constexpr double kHitSeconds = 0.45;    // the flinch clip
constexpr float kStill = 0.25f;         // m/s below which the legs stand
constexpr float kBackwards = 110.0f;    // degrees off the facing past which it backs away
constexpr float kAimingTurn = 30.0f;    // the legs turn at most this far while it aims

void show(GameObject* o, bool on) {
    if (o && o->activeSelf() != on) o->setActive(on);
}

// Depth-first: the flash sits on the rifle, deep in the skeleton.
GameObject* below(GameObject& root, std::string_view name) {
    for (std::size_t i = 0; i < root.childCount(); ++i) {
        GameObject* c = root.child(i);
        if (c->name == name) return c;
        if (GameObject* found = below(*c, name)) return found;
    }
    return nullptr;
}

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
    if (animator_) {
        chooseLegs(s, context().time().deltaTime);
        chooseUpper(s, now);
    }
    streak(s, now);
}

void SoldierFigure::chooseLegs(const Soldier& s, float dt) {
    glm::vec3 v = s.velocity();
    v.y = 0.0f;
    const float speed = glm::length(v);
    const bool aiming = s.targetInSight() || s.state() == SoldierState::Engage;
    std::string_view legs;
    float drawnFor = 1.0f;
    float want = 0.0f;  // where the legs turn, degrees from the soldier's facing
    if (speed < kStill) {
        legs = s.crouched() ? "crouch_idle" : "idle";
    } else {
        // The legs face the way it goes, so a strafe or a retreat still steps rather than
        // slides; backing away walks backwards, facing front.
        const glm::vec3 f = s.object().forward();
        const float heading =
            glm::degrees(std::atan2(v.x * f.z - v.z * f.x, v.x * f.x + v.z * f.z));
        const bool backwards = std::abs(heading) > kBackwards;
        want = backwards ? wrapDegrees(heading + 180.0f) : heading;
        if (aiming) want = std::clamp(want, -kAimingTurn, kAimingTurn);
        if (s.crouched()) {
            legs = "crouch_walk";
            drawnFor = crouchSpeed;
        } else if (backwards) {
            legs = "walk_back";
            drawnFor = backSpeed;
        } else if (speed > 0.5f * (walkSpeed + runSpeed)) {
            legs = "run";
            drawnFor = runSpeed;
        } else {
            legs = "walk";
            drawnFor = walkSpeed;
        }
    }
    rate_ = speed < kStill ? 1.0f : std::clamp(speed / std::max(drawnFor, 0.1f), 0.3f, 2.0f);
    const float step = std::min(1.0f, dt * turnRate);
    yaw_ += wrapDegrees(want - yaw_) * step;
    object().localRotation = glm::angleAxis(glm::radians(yaw_), glm::vec3(0, 1, 0));
    if (legs != legs_ && animator_->play(legs)) legs_ = legs;
    animator_->setBaseSpeed(rate_);
}

void SoldierFigure::chooseUpper(const Soldier& s, double now) {
    const bool hit = s.health < lastHealth_;
    lastHealth_ = s.health;
    std::string_view want;
    if (s.state() == SoldierState::Reload) {
        want = "reload";
    } else if (upperUntil_ > now && (upper_ == "throw" || upper_ == "hit")) {
        want = upper_;  // a throw or a flinch plays out
    } else if (s.lastGrenadeTime() >= 0.0 && now - s.lastGrenadeTime() < kThrowSeconds) {
        want = "throw";
        upperUntil_ = s.lastGrenadeTime() + kThrowSeconds;
    } else if (hit) {
        want = "hit";
        upperUntil_ = now + kHitSeconds;
    } else if (s.lastShotTime() >= 0.0 && now - s.lastShotTime() < kFireSeconds) {
        // Each new shot starts the kick again on the other of the two fire states.
        if (s.lastShotTime() != lastShot_) {
            lastShot_ = s.lastShotTime();
            fireFlip_ = !fireFlip_;
        }
        want = fireFlip_ ? "fire" : "fire2";
    } else if (s.targetInSight() || s.state() == SoldierState::Engage) {
        want = "aim";
    }
    if (want == upper_) return;
    if (want.empty()) {
        animator_->stopUpper();
        upper_ = want;
        return;
    }
    const float fade = (want == "fire" || want == "fire2") ? 0.03f : -1.0f;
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
    if (len < 0.05f) return;
    tracer->setPosition(from + d * 0.5f);
    tracer->setRotation(glm::quatLookAt(-d / len, glm::vec3(0, 1, 0)));
    tracer->localScale = glm::vec3(0.03f, 0.03f, len);
}

}  // namespace dusk
