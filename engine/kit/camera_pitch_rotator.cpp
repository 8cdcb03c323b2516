// The camera's pitch.
#include "engine/kit/camera_pitch_rotator.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/context.h"
#include "engine/core/game_object.h"
#include "engine/core/runtime.h"

namespace dusk {

void CameraPitchRotator::setPitch(float degrees) {
    if (!std::isfinite(degrees)) return;
    pitch = std::clamp(degrees, std::min(minPitch, maxPitch), std::max(minPitch, maxPitch));
    // A positive angle about X tilts the view down, so looking up is the negative angle.
    object().localRotation = glm::angleAxis(glm::radians(-pitch), glm::vec3(1, 0, 0));
}

void CameraPitchRotator::addPitch(float degrees) {
    setPitch(pitch + degrees);
}

void CameraPitchRotator::dorecoil(float value) {
    addPitch(value * context().time().deltaTime * 2.0f);
}

void CameraPitchRotator::validate(std::vector<std::string>& problems) const {
    if (!(minPitch <= maxPitch))
        problems.push_back("minPitch " + std::to_string(minPitch) + " is above maxPitch " +
                           std::to_string(maxPitch));
}

}  // namespace dusk
