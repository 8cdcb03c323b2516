// Every key the game keeps in the preference store, in one place: the single keys, the
// table of guns with their ownership, damage and clip-size keys and upgrade caps, and the
// gun-skin keys. Absent keys read 0 (ints) or 0.0 (floats); each default below is that.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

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
inline constexpr std::string_view kInvertLook = "invert_look";  // integer, 1 = inverted
inline constexpr std::string_view kFullScreen = "full_screen";  // integer, 1 = full screen
inline constexpr std::string_view kAdsOff = "ads_off";          // integer, 1 = no ads

inline constexpr int kGunCount = 7;
inline constexpr int kSkinsPerGun = 7;  // skins 1..7 have keys; skin 0 is always there

struct Gun {
    int index;  // 0..6; the game state's slots hold index + 1
    std::string_view name;
    std::string_view ownershipKey;  // empty: always owned. Integer, 1 = owned.
    std::string_view damageKey;     // integer: damage upgrades bought, 0..damageCap
    std::string_view clipSizeKey;   // integer: clip-size upgrades bought, 0..clipSizeCap
    int damageCap;
    int clipSizeCap;

    bool alwaysOwned() const { return ownershipKey.empty(); }
};

inline constexpr std::array<Gun, kGunCount> kGuns{{
    {0, "Pistol", "", "PistolDamage", "PistolClipsize", 15, 10},
    {1, "Double Pistol", "Pistol3locked", "Pistol3Damage", "Pistol3Clipsize", 15, 10},
    {2, "Submachine Gun", "", "SmgDamage", "SmgClipsize", 15, 5},
    {3, "PDR", "Pdrlocked", "PDRDamage", "PDRClipsize", 15, 5},
    {4, "SCAR Rifle", "Scriflelocked", "SCrifleDamage", "SCrifleClipsize", 10, 6},
    {5, "CQ16", "CQ16locked", "CQ16Damage", "CQ16Clipsize", 10, 10},
    {6, "AM Rifle", "AMriflelocked", "AMrifleDamage", "AMrifleClipsize", 5, 10},
}};

// The gun at `index`, or nullopt outside 0..6.
std::optional<Gun> gun(int index);

// Integer key of one gun skin: "Gun" + gun index + skin index ("Gun33" is skin 3 of the
// PDR). 1 = unlocked.
std::string skinKey(int gunIndex, int skinIndex);

}  // namespace duskline::keys
