// Checks of the look settings.
#include "engine/kit/look_rotator.h"

namespace dusk {

void LookRotator::validate(std::vector<std::string>& problems) const {
    if (!(sensitivity >= 0.0f) || !(aimSensitivity >= 0.0f))
        problems.push_back("sensitivity and aimSensitivity must not be negative");
    if (!(minPitch <= maxPitch))
        problems.push_back("minPitch " + std::to_string(minPitch) + " is above maxPitch " +
                           std::to_string(maxPitch));
}

}  // namespace dusk
