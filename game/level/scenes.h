// The scenes of the game and the kinds of level rewards. Scene files bear exactly the
// enumerator names, and several places compare the active scene's name with them.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/core/fields.h"

namespace duskline {

enum class Scenes : std::int32_t {
    SplashScreen = 0,
    MainMenu = 1,
    LevelSelection = 2,
    PlayerSelection = 3,
    BoxP5 = 4,
    NightP5 = 5,
    NightSurvival = 6,
};

enum class RewardTypes : std::int32_t {
    Coins = 0,  // paid into the save record
    Other = 1,  // only named in the log
};

// The scene's name as its file bears it ("NightSurvival").
std::string sceneName(Scenes scene);

// Literals the game compares the active scene's name with.
inline constexpr std::string_view kBoxScene = "BoxP5";
inline constexpr std::string_view kNightBattleScene = "NightP5";
inline constexpr std::string_view kStoryScene = "NightSurvival";

// Name of the active scene, empty when there is none.
std::string activeSceneName();

}  // namespace duskline

template <>
struct dusk::EnumNames<duskline::Scenes> {
    static constexpr std::array names{"SplashScreen",    "MainMenu", "LevelSelection",
                                      "PlayerSelection", "BoxP5",    "NightP5",
                                      "NightSurvival"};
};

template <>
struct dusk::EnumNames<duskline::RewardTypes> {
    static constexpr std::array names{"Coins", "Other"};
};
