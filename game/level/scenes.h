// The scenes of the game, their roles, and the kinds of level rewards. The table of scene
// roles is the one place that says what kind of scene a name is and what it changes: the
// game state, the AI hooks and their soldier tuning, the spawners, the player, the battle
// controller, level selection and the scene list read it, and no other code compares scene
// names. Adding a battle map is its scene file, its baked navigation mesh and one row here;
// adding a mode is one controller class besides.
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

// Which soldiers a scene's "Enemies" spawner makes at its first frame (the allies'
// "Playerspawning" spawner makes the same four everywhere).
enum class EnemyWave {
    None,      // no enemies
    Battle,    // five, replaced as they die: templates 1, 2, 3, 2, 3
    Survival,  // two, and one more from the rotation 3, 2, 1 for every five levels
};

// How the soldiers of a scene are tuned as they are made, by the game state's level L.
struct SoldierTuningRule {
    bool healthByLevel = false;         // 5L + 50; allies up to level 9 weaker and unshielded
    bool aimByLevel = false;            // inaccuracy 5 - 0.05L, never below 0 ...
    float allyAimExtra = 0.0f;          // ... and this much worse for the allies
    bool sharperWhenAttacking = false;  // 0.5 better once the enemy turns to attacking
};

struct SceneRoleRow {
    std::string_view name;  // as the scene file bears it
    SceneRole role = SceneRole::None;
    std::string_view controller = {};  // what the "GameController" object carries (log texts)
    bool inBuild = false;              // in the build list, loadable by position
    // The night's survival rules for the player: hunger, the "Medic", "Ammo" and "Food"
    // pick-ups and the story's low-health and low-ammunition voices. Only the night scene
    // has them; the drill scenes are story missions without them.
    bool nightRules = false;
    EnemyWave enemies = EnemyWave::None;
    SoldierTuningRule soldiers{};
    // The scene's player spawner makes the first player at once and hands every player it
    // makes to the battle controller with the stored look sensitivities; elsewhere the first
    // player stands in the scene and a replacement is only made.
    bool spawnerOwnsPlayer = false;
    // The team battle that level selection's battle buttons load.
    bool chosenBattle = false;
};

// Build-list scenes first, in build order (their position is their index); then the test
// scenes of the controller variants, loadable by name only; then names that are no scene of
// the game but keep a soldier tuning of their own.
inline constexpr SceneRoleRow kSceneRoles[] = {
    {"SplashScreen", SceneRole::Menu, "", true},
    {"MainMenu", SceneRole::Menu, "", true},
    {"LevelSelection", SceneRole::Menu, "", true},
    {"PlayerSelection", SceneRole::Menu, "", true},
    {.name = "BoxP5",
     .role = SceneRole::TeamBattle,
     .controller = "team-battle controller",
     .inBuild = true,
     .enemies = EnemyWave::Battle,
     .soldiers = {.healthByLevel = true, .aimByLevel = true, .allyAimExtra = 2.0f},
     .spawnerOwnsPlayer = true,
     .chosenBattle = true},
    {.name = "NightP5",
     .role = SceneRole::TeamBattle,
     .controller = "team-battle controller",
     .inBuild = true,
     .enemies = EnemyWave::Battle,
     .soldiers = {.healthByLevel = true}},
    {.name = "NightSurvival",
     .role = SceneRole::StoryMission,
     .controller = "GameController1",
     .inBuild = true,
     .nightRules = true,
     .enemies = EnemyWave::Survival,
     .soldiers = {.healthByLevel = true, .aimByLevel = true, .sharperWhenAttacking = true}},
    {"TrainingGround", SceneRole::StoryMission, "GameController2", false},
    {"FiringRange", SceneRole::StoryMission, "GameController3", false},
    {.name = "Standoff1", .soldiers = {.aimByLevel = true, .allyAimExtra = 2.0f}},
};

// The row of a name, or nullptr when the table does not know it (a row of role None is
// no scene of the game either).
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

// Whether `name` is a scene of the game (a row with a role).
constexpr bool isGameScene(std::string_view name) {
    return sceneRole(name) != SceneRole::None;
}

// The scene's row, or an empty one (no enemies, no tuning, no spawning) for other names.
constexpr SceneRoleRow sceneRowOrEmpty(std::string_view name) {
    const SceneRoleRow* r = sceneRow(name);
    return r ? *r : SceneRoleRow{name, SceneRole::None, "", false};
}

// The team battle that level selection's battle buttons load.
constexpr std::string_view chosenBattleScene() {
    for (const SceneRoleRow& r : kSceneRoles)
        if (r.chosenBattle) return r.name;
    return {};
}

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
