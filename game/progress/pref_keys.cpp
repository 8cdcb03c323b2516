// Look-ups of the preference-key registry.
#include "game/progress/pref_keys.h"

namespace duskline::keys {

std::optional<Gun> gun(int index) {
    if (index < 0 || index >= kGunCount) return std::nullopt;
    return kGuns[static_cast<std::size_t>(index)];
}

std::string skinKey(int gunIndex, int skinIndex) {
    return "Gun" + std::to_string(gunIndex) + std::to_string(skinIndex);
}

}  // namespace duskline::keys
