// First-person look.
#include "engine/kit/look_rotator.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/context.h"
#include "engine/core/game_object.h"
#include "engine/core/runtime.h"
#include "engine/input/input.h"

namespace dusk {
namespace {

// The shortest signed turn from `from` to `to`, in degrees within -180..180.
float turnBetween(float from, float to) {
    // From 350 to 10: -340 + 540 = 200, fmod leaves 200, minus 180 gives +20, not -340. The 540
    // keeps fmod's argument positive for differences above -540, which update ensures by holding
    // yaw within 360 either way.
    float d = std::fmod(to - from + 540.0f, 360.0f) - 180.0f;
    return std::isfinite(d) ? d : 0.0f;
}

}  // namespace

bool LookRotator::aiming(const Input& input) const {
    return input.held(aimButton) || input.axis(aimButton) > 0.1f;
}

void LookRotator::awake() {
    // Start from the placement the scene gave the player.
    const glm::vec3 f = object().rotation() * glm::vec3(0, 0, 1);
    // When the scene's forward is vertical it has no heading, so yaw keeps its current value.
    if (std::fabs(f.x) + std::fabs(f.z) > 1e-4f) yaw = glm::degrees(std::atan2(f.x, f.z));
    if (CameraPitchRotator* p = pitchRotator.get()) {
        // These limits replace the ones set on the pitch rotator itself.
        p->minPitch = minPitch;
        p->maxPitch = maxPitch;
    }
}

void LookRotator::update() {
    Runtime& rt = context().runtime();
    const Input* input = rt.context().input();
    if (!input) return;
    const float s = sensitivityFor(aiming(*input)) * degreesPerUnit;
    const glm::vec2 motion = input->lookMotion();
    const float dt = rt.time().deltaTime;
    // Divided by degreesPerUnit because s multiplies by it again below: 90 / 1.5 * 1.5 gives 90
    // degrees a second for a full axis at speed 1. The floor avoids dividing by zero.
    const float rate = degreesPerSecond / std::max(degreesPerUnit, 1e-3f) * dt;
    const float rateY =
        input->axis(verticalRateAxis) * (input->axisInverted(verticalAxis) ? -1.0f : 1.0f);
    const float dx =
        input->axis(horizontalAxis) + motion.x + input->axis(horizontalRateAxis) * rate;
    const float dy = input->axis(verticalAxis) + motion.y + rateY * rate;

    if (climbing) {
        const float target = glm::degrees(std::atan2(ladderFacing.x, ladderFacing.z));
        // The share of the remaining angle turned this frame: 6 * 0.02 s = 0.12. The clamp to 1
        // stops a long frame from swinging past the ladder.
        const float step = std::clamp(ladderTurnSpeed * dt, 0.0f, 1.0f);
        yaw += turnBetween(yaw, target) * step;
    } else {
        yaw += dx * s;
    }
    // yaw feeds its own next value, so one NaN would otherwise stay for good.
    if (!std::isfinite(yaw)) yaw = 0.0f;
    yaw = std::fmod(yaw, 360.0f);
    // The player's own rotation; its parent (the rig's root) stays unturned.
    object().setRotation(glm::angleAxis(glm::radians(yaw), glm::vec3(0, 1, 0)));
    if (CameraPitchRotator* p = pitchRotator.get()) p->addPitch(dy * s);
}

void LookRotator::validate(std::vector<std::string>& problems) const {
    // Written as a negated comparison so that NaN is reported too.
    if (!(normalSens >= 0.0f) || !(aimSens >= 0.0f))
        problems.push_back("normalSens and aimSens must not be negative");
    if (!(minPitch <= maxPitch))
        problems.push_back("minPitch " + std::to_string(minPitch) + " is above maxPitch " +
                           std::to_string(maxPitch));
}

}  // namespace dusk
