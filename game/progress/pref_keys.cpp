// Look-ups of the preference-key registry.
#include "game/progress/pref_keys.h"

#include "engine/core/prefs.h"

namespace duskline::keys {

std::string skinKey(int gunIndex, int skinIndex) {
    // No separator is needed while both indices are single digits.
    return "Gun" + std::to_string(gunIndex) + std::to_string(skinIndex);
}

std::optional<float> storedFieldOfView(const dusk::PrefStore& prefs) {
    const float fov = prefs.getFloat(kFieldOfView);
    // An absent key reads 0.0, below the minimum, so it also gives nullopt.
    if (fov >= kMinFieldOfView && fov <= kMaxFieldOfView) return fov;
    return std::nullopt;
}

}  // namespace duskline::keys
