// What the game asks of the enemy AI: a soldier calls these hooks when a hit kills it, when
// its body is removed, and when it is created. The soldier keeps the state they need.
#pragma once

#include <string>
#include <string_view>

#include "engine/core/game_object.h"
#include "engine/core/handle.h"

namespace duskline {

inline constexpr const char* kEnemyTags[] = {"Enemy1", "Enemy2", "Enemy3"};
inline constexpr const char* kAllyTags[] = {"Ally1", "Ally2", "Ally3"};
// The team-battle controller's object as the removal hook finds it, by this exact name.
inline constexpr const char* kTeamControllerName = "GameContoller";

class LevelController;
// That object, and the level controller on it, for hooks asked at every death or removal:
// the one found last time while it stays. Null when the scene has none.
dusk::GameObject* teamControllerObject(dusk::Runtime& rt);
LevelController* teamController(dusk::Runtime& rt);

bool isEnemyTag(std::string_view tag);
bool isAllyTag(std::string_view tag);

// Per soldier: the spawner that made it and the two once-only flags.
struct SoldierHookState {
    dusk::Ref<dusk::GameObject> spawner;
    bool deathSeen = false;    // the hit that killed it was looked at
    bool removalDone = false;  // the removal hook ran
};

// Kill hook, from the soldier's damage routine after a hit left it with `health`. The first
// hit that takes an enemy to 0 or below decides, once: when it was marked as the player's,
// the controller of the scene counts a kill for the player. A kill by an unmarked hit (a
// grenade, another soldier) never counts, not even when the player shoots the body later.
// Returns true when a kill was counted.
bool soldierHit(const dusk::GameObject& soldier, SoldierHookState& state, float health,
                bool hitByPlayer);

// Removal hook, when a dead soldier's body is taken away: in the team-battle scenes only,
// the first time only, the soldier's spawner is asked for a replacement (message "another1"
// to "another6" by tag) and the team kill is scored. Returns true when it did that.
bool soldierRemoved(const dusk::GameObject& soldier, SoldierHookState& state);

// Health and aim of a new soldier.
struct SoldierTuning {
    float health = 0;  // also the maximum health
    float inaccuracy = 0;
    bool shieldsBlock = true;
};

// Soldiers and waves grow with the level up to here and no further: twice the top of the
// rank table, beyond what play reaches in practice. A forged save's rank of two billion
// would otherwise make every soldier unkillable (and a story wave of millions).
inline constexpr int kToughestLevel = 200;
// The level the soldiers' figures are taken at: `level` held to 1..kToughestLevel.
int tuningLevel(int level);

// Creation tuning for a soldier with `tag` made in `scene` at level `level`, from the
// template's own values.
SoldierTuning tuneSoldier(std::string_view scene, std::string_view tag, int level,
                          std::string_view stateOfGame, const SoldierTuning& templateValues);
// The same for the active scene and the game state's level and alert state.
SoldierTuning tuneNewSoldier(std::string_view tag, const SoldierTuning& templateValues);

}  // namespace duskline
