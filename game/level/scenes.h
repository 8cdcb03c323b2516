// The scenes of the game, their roles, and the kinds of level rewards. The table of scene
// roles is the one place that says what kind of scene a name is: the game state, the AI
// hooks and the scene list read it, so adding a mode is one controller class, one row here
// and its scene file.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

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

// How the game state routes reports in a scene.
enum class SceneRole {
    None,          // not a scene of the game: reports are "scene error"
    Menu,          // a screen around play: reports are "scene error"
    StoryMission,  // objectives and losses reach a mission controller
    TeamBattle,    // objectives, losses, kills and team scores reach a battle controller
};

struct SceneRoleRow {
    std::string_view name;  // as the scene file bears it
    SceneRole role;
    std::string_view controller;  // what the "GameController" object carries (log texts)
    bool inBuild;                 // in the build list, loadable by position
    // The night's survival rules for the player: hunger, the "Medic", "Ammo" and "Food"
    // pick-ups and the story's low-health and low-ammunition voices. Only the night scene
    // has them; the drill scenes are story missions without them.
    bool nightRules = false;
};

// Build-list scenes first, in build order (their position is their index); then the test
// scenes of the controller variants, loadable by name only.
inline constexpr SceneRoleRow kSceneRoles[] = {
    {"SplashScreen", SceneRole::Menu, "", true},
    {"MainMenu", SceneRole::Menu, "", true},
    {"LevelSelection", SceneRole::Menu, "", true},
    {"PlayerSelection", SceneRole::Menu, "", true},
    {"BoxP5", SceneRole::TeamBattle, "team-battle controller", true},
    {"NightP5", SceneRole::TeamBattle, "team-battle controller", true},
    {"NightSurvival", SceneRole::StoryMission, "GameController1", true, true},
    {"TrainingGround", SceneRole::StoryMission, "GameController2", false},
    {"FiringRange", SceneRole::StoryMission, "GameController3", false},
};

// The row of a scene name, or nullptr when the name is not a scene of the game.
constexpr const SceneRoleRow* sceneRow(std::string_view name) {
    for (const SceneRoleRow& r : kSceneRoles)
        if (r.name == name) return &r;
    return nullptr;
}
constexpr SceneRole sceneRole(std::string_view name) {
    const SceneRoleRow* r = sceneRow(name);
    return r ? r->role : SceneRole::None;
}
constexpr bool isTeamBattleScene(std::string_view name) {
    return sceneRole(name) == SceneRole::TeamBattle;
}
constexpr bool isStoryScene(std::string_view name) {
    return sceneRole(name) == SceneRole::StoryMission;
}
constexpr bool hasNightRules(std::string_view name) {
    const SceneRoleRow* r = sceneRow(name);
    return r && r->nightRules;
}

// The scenes of the build list, in build order.
inline std::vector<std::string> buildSceneList() {
    std::vector<std::string> out;
    for (const SceneRoleRow& r : kSceneRoles)
        if (r.inBuild) out.emplace_back(r.name);
    return out;
}

// The scene's name as its file bears it ("NightSurvival").
std::string sceneName(Scenes scene);

// Scene names that game code still needs by name (the soldiers' tuning table is by scene).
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
