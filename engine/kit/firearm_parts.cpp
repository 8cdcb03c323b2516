// Pieces of the kit's firearms.
#include "engine/kit/firearm_parts.h"

#include <algorithm>
#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/random.h"
#include "engine/kit/camera_pitch_rotator.h"
#include "engine/physics/rigidbody.h"

namespace dusk {

// Shared steps that a gun calls from its own frame: input tests, stat limits, the hand-over to
// other arms, recoil, and the timers behind the flash and the ejected cases. MuzzleFlash and
// ShellEjector keep state between frames, so their tick must run every frame for what fire or
// eject began to finish. Objects are reached through references that may have gone null, and a
// missing one skips its step.
bool pressedOrAxis(const Input* input, const char* name) {
    return input && (input->held(name) || input->axis(name) > 0.1f);
}

// Level 3, step 5 and base 20 give 35. A level of 2000000000 with step 10 would overflow 32 bits,
// but here it is computed in 64 and capped at 16777216; a negative result becomes 0.
std::int32_t upgradedStat(std::int32_t level, std::int32_t step, std::int32_t base) {
    const std::int64_t v = std::int64_t(level) * step + base;
    return std::int32_t(std::clamp<std::int64_t>(v, 0, 1 << 24));
}

void playOnce(AudioSource* source, const AssetRef<AudioClip>& clip) {
    if (!source || !clip) return;
    source->clip = clip;
    source->loop = false;
    source->play();
}

namespace {

// The length of the default clip of `arms`' ClipPlayer, or 0.
float defaultClipLength(const GameObject& arms) {
    const auto* clips = arms.getComponent<ClipPlayer>();
    return clips ? clips->lengthOf(clips->defaultClip) : 0.0f;
}

}  // namespace

// Only retract and canfire change at the start; poseArms clears canaim, and keeps canfire off, for
// as long as retract is set. Without arms the wait is 0. The arms are looked up again after the
// wait, since they may be gone by then.
Sequence handOverSteps(bool& retract, bool& canfire, bool& canaim, Ref<GameObject> arms,
                       const char* message) {
    retract = true;
    canfire = false;
    float wait = 0.0f;
    if (GameObject* a = arms.get()) {
        a->setActive(true);
        sendMessage(a, message);
        wait = defaultClipLength(*a);
    }
    co_await waitSeconds(wait);
    retract = false;
    canaim = canfire = true;
    if (GameObject* a = arms.get()) a->setActive(false);
}

// The throw time is stored only when the throw is granted, so refused tries don't extend the
// delay. After a throw at 10.0, holding the button is refused at 11.0 and granted just after it.
bool grenadeThrowDue(const Input* input, bool animating, WeaponInventory* inv, bool canfire,
                     double now) {
    if (!input || !input->held("ThrowGrenade") || animating || !inv || inv->grenades <= 0 ||
        !canfire || now <= inv->lastThrowTime + 1.0)
        return false;
    inv->lastThrowTime = now;
    return true;
}

void kickBack(GameObject& arms, CameraPitchRotator* pitch, float recoil, Random& random, float dt) {
    // This push is per call and not scaled by dt; poseArms later draws the arms back to their
    // pose. The pitch is scaled: recoil 3 at a step of 1/60 adds 0.1 degrees.
    arms.localPosition += glm::vec3(0.0f, 0.0f, random.range(-0.05f, -0.01f));
    if (pitch) pitch->addPitch(recoil * dt * 2.0f);
}

FirearmCarrier* firearmCarrier(GameObject* player) {
    if (!player) return nullptr;
    for (const auto& c : player->components())
        if (auto* f = dynamic_cast<FirearmCarrier*>(c.get())) return f;
    return nullptr;
}

glm::vec3 moveTowards(glm::vec3 from, glm::vec3 to, float maxStep) {
    const glm::vec3 d = to - from;
    const float len = glm::length(d);
    // Returning the target itself avoids overshoot, and the tiny-length test keeps the division
    // below away from zero.
    if (len <= maxStep || len < 1e-6f) return to;
    return from + d / len * maxStep;
}

void MuzzleFlash::fire(GameObject* flash, GameObject* smoke, Random& random) {
    if (smoke)
        if (auto* p = smoke->getComponent<ParticleSystem>()) p->emit(1);
    if (!flash) return;
    const float roll = glm::radians(random.range(0.0f, 360.0f));
    flash->localRotation = glm::angleAxis(roll, glm::vec3(0, 0, 1));
    flash->setActive(true);
    // A flash still showing from the other hand goes out now.
    if (GameObject* old = flash_.get(); old && old != flash) old->setActive(false);
    flash_ = flash;
    left_ = 0.05f;
}

void MuzzleFlash::tick(float dt) {
    if (left_ > 0.0f && (left_ -= dt) <= 0.0f)
        if (GameObject* f = flash_.get()) f->setActive(false);
}

void ShellEjector::fill(const GameObject* shell, int count) {
    if (shell && pool_.empty()) pool_.fill(shell, count);
}

void ShellEjector::eject(float delay) {
    for (float& due : due_)
        if (due < 0.0f) {
            due = std::max(delay, 0.0f);
            return;
        }
}

void ShellEjector::tick(float dt, const GameObject* at, const GameObject& arms, Random& random) {
    pool_.tick(dt);
    for (int i = 0; i < kPending; ++i) {
        // Last frame's case is pushed before a new one is made in this slot, so a case made below
        // waits for the next tick.
        if (GameObject* c = push_[i].get()) {
            if (Rigidbody* b = c->getComponent<Rigidbody>()) {
                b->addRelativeForce(glm::vec3(60, 70, 0));
                b->addRelativeTorque(glm::vec3(500, 20, 800));
            }
            const float turn = glm::radians(random.range(-90.0f, 90.0f));
            c->localRotation = arms.localRotation * glm::angleAxis(turn, glm::vec3(0, 1, 0));
            push_[i] = nullptr;
        }
        if (due_[i] < 0.0f || (due_[i] -= dt) >= 0.0f) continue;
        // The slot is freed before the case is taken, so a request with no place or no copy is
        // dropped, not retried.
        due_[i] = -1.0f;
        GameObject* c = at ? pool_.take(kShellSeconds) : nullptr;
        if (!c) continue;
        c->setPositionAndRotation(at->position(), at->rotation());
        if (Rigidbody* b = c->getComponent<Rigidbody>()) {
            // A reused body would otherwise keep the motion of its last flight.
            b->setVelocity(glm::vec3(0.0f));
            b->setAngularVelocity(glm::vec3(0.0f));
        }
        push_[i] = c;
    }
}

}  // namespace dusk
