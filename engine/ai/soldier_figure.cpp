// The soldier's figure, animated from its state.
#include "engine/ai/soldier_figure.h"

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/ai/soldier.h"
#include "engine/core/runtime.h"

namespace dusk {
namespace {

// Poses a soldier's limbs, gun, muzzle flash and tracer each frame from what the soldier reports,
// and never writes back to it. At start it finds the owning soldier among its ancestors and the
// parts among its children, and stores the resting height; the per-frame step relies on all of
// these. With no soldier above it, only the start step acts, and it hides the flash and tracer.
constexpr double kFlashSeconds = 0.06;
constexpr double kTracerSeconds = 0.05;

glm::quat pitch(float degrees) {
    return glm::angleAxis(glm::radians(degrees), glm::vec3(1, 0, 0));
}

void show(GameObject* o, bool on) {
    if (o && o->activeSelf() != on) o->setActive(on);
}

}  // namespace

GameObject* SoldierFigure::part(const char* name) const {
    for (std::size_t i = 0; i < object().childCount(); ++i)
        if (object().child(i)->name == name) return object().child(i);
    return nullptr;
}

void SoldierFigure::awake() {
    for (GameObject* o = object().parent(); o && !soldier_; o = o->parent())
        soldier_ = o->getComponent<Soldier>();
    armL_ = part("ArmL");
    armR_ = part("ArmR");
    legL_ = part("LegL");
    legR_ = part("LegR");
    gun_ = part("Gun");
    flash_ = part("Flash");
    tracer_ = part("Tracer");
    // Crouching is measured from this fixed height; lowering the current height each frame would
    // sink the figure further and further.
    baseY_ = object().localPosition.y();
    if (!soldier_) {
        // A body left behind: arms and legs lie still, no fire.
        show(flash_.get(), false);
        show(tracer_.get(), false);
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
    const float dt = context().time().deltaTime;
    const double now = context().time().time;
    const float speed = glm::length(s.velocity());

    // The phase is in radians, so at the default stride rate of 2.4 a full cycle takes about 2.6
    // metres. The swing widens up to 4 m/s: at speed 2.2 the amount is 0.55 and the legs reach 22
    // degrees.
    phase_ += speed * strideRate * dt;
    const float amount = std::min(1.0f, speed / 4.0f);
    legSwing_ = std::sin(phase_) * 40.0f * amount;
    const bool aiming = s.targetInSight() || s.state() == SoldierState::Engage;
    const bool crouched = s.crouched();

    glm::vec3 at = object().localPosition;
    at.y = baseY_ - (crouched ? 0.5f : 0.0f);
    object().localPosition = at;
    if (GameObject* l = legL_.get()) l->localRotation = pitch(crouched ? -70.0f : legSwing_);
    if (GameObject* r = legR_.get()) r->localRotation = pitch(crouched ? -70.0f : -legSwing_);
    const float armSwing = aiming ? -85.0f : -legSwing_ * 0.6f;
    if (GameObject* a = armL_.get()) a->localRotation = pitch(aiming ? -75.0f : armSwing);
    if (GameObject* a = armR_.get()) a->localRotation = pitch(aiming ? -85.0f : -armSwing);
    // Must follow the aim pose, because it overwrites the left arm, which then moves between -60
    // and -20 degrees.
    if (s.state() == SoldierState::Reload)
        if (GameObject* a = armL_.get())
            a->localRotation = pitch(-40.0f + 20.0f * std::sin(float(now) * 8.0f));
    if (GameObject* g = gun_.get()) g->localRotation = pitch(aiming ? 0.0f : 35.0f);

    // A soldier that has not fired yet reports -100, so neither effect shows when the clock
    // starts.
    const double sinceShot = now - s.lastShotTime();
    show(flash_.get(), sinceShot >= 0 && sinceShot < kFlashSeconds);
    GameObject* tracer = tracer_.get();
    if (!tracer) return;
    const bool streak = sinceShot >= 0 && sinceShot < kTracerSeconds;
    show(tracer, streak);
    if (!streak) return;
    const glm::vec3 from = flash_ ? flash_->position() : s.eyePoint();
    const glm::vec3 to = s.lastShotEnd();
    const glm::vec3 d = to - from;
    const float len = glm::length(d);
    if (len < 0.05f) return;
    tracer->setPosition(from + d * 0.5f);
    // quatLookAt turns local -Z to the given direction, so passing -d lays +Z along the shot, and
    // the Z scale stretches the tracer over its whole length.
    tracer->setRotation(glm::quatLookAt(-d / len, glm::vec3(0, 1, 0)));
    tracer->localScale = glm::vec3(0.03f, 0.03f, len);
}

}  // namespace dusk
