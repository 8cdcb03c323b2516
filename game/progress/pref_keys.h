// Every key the game keeps in the preference store, in one place: the single keys and the
// gun-skin keys (each gun's own keys are in its row of the gun table).
// Absent keys read 0 (ints) or 0.0 (floats); each default below is that.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "game/progress/guns.h"

namespace dusk {
class PrefStore;
}

namespace duskline::keys {

// Integer: 1 once the privacy policy was accepted on the splash screen.
inline constexpr std::string_view kPolicyAccepted = "accd";
// Integer: 1 when team battles with a kill target of 20 / 40 are open.
inline constexpr std::string_view kPvp20Open = "pvp20";
inline constexpr std::string_view kPvp40Open = "pvp40";
// Integer: rank power gathered towards the next team-battle rank.
inline constexpr std::string_view kRankPower = "RankPowerValue";
// Float: twice the look-sensitivity slider's value; 0.0 = never set.
inline constexpr std::string_view kNormalSensitivity = "normal_sensitive";
// Float: the scope slider's value + 0.5; 0.0 = never set.
inline constexpr std::string_view kScopeSensitivity = "scope_sensitive";

// The settings screen's keys. Integer "settings_saved" is 1 once the player saved any;
// before that the other keys are not read and the defaults apply.
inline constexpr std::string_view kSettingsSaved = "settings_saved";
inline constexpr std::string_view kMasterVolume = "master_volume";    // float 0..1
inline constexpr std::string_view kMusicVolume = "music_volume";      // float 0..1
inline constexpr std::string_view kEffectsVolume = "effects_volume";  // float 0..1
inline constexpr std::string_view kFieldOfView = "field_of_view";     // float, degrees
// The range a stored field of view must lie in to be used (the settings' slider spans it).
inline constexpr float kMinFieldOfView = 50.0f;
inline constexpr float kMaxFieldOfView = 90.0f;
// The stored field of view when it lies in that range (the player set one), else nullopt.
std::optional<float> storedFieldOfView(const dusk::PrefStore& prefs);
inline constexpr std::string_view kInvertLook = "invert_look";  // integer, 1 = inverted
inline constexpr std::string_view kFullScreen = "full_screen";  // integer, 1 = full screen
inline constexpr std::string_view kAdsOff = "ads_off";          // integer, 1 = no ads
// Integer: the 3D view's resolution in percent of the screen's, one of kRenderScales; any
// other value (0 = never set) is full resolution.
inline constexpr std::string_view kRenderScale = "render_scale";
inline constexpr int kRenderScales[] = {100, 75, 50};

// The gun keys (ownership, damage and clip-size levels) stand in each gun's row of the gun
// table, game/progress/guns.h.
using ::duskline::kGunCount;
inline constexpr int kSkinsPerGun = 7;  // skins 1..7 have keys; skin 0 is always there

// Integer key of one gun skin: "Gun" + gun index + skin index ("Gun33" is skin 3 of the
// PDR). 1 = unlocked.
std::string skinKey(int gunIndex, int skinIndex);

}  // namespace duskline::keys
