// The enemy AI's hooks into the game: kill counting, replacements and creation tuning.
#include "game/level/enemy_hooks.h"

#include <algorithm>
#include <string>

#include "engine/core/messages.h"
#include "engine/core/runtime.h"
#include "game/level/game_manager.h"
#include "game/level/level_controller.h"
#include "game/level/scenes.h"

namespace duskline {
namespace {

// "another1".."another6": the spawner's replacement operation for each soldier tag.
std::string replacementMessage(std::string_view tag) {
    // Both tag lists are walked by one index, with allies numbered after the three enemies:
    // "Enemy2" gives "another2" and "Ally2" gives "another5". A fourth tag in either list would
    // need this loop and the offset changed.
    for (int i = 0; i < 3; ++i) {
        if (tag == kEnemyTags[i]) return "another" + std::to_string(i + 1);
        if (tag == kAllyTags[i]) return "another" + std::to_string(i + 4);
    }
    // An unknown tag gives an empty string, which soldierRemoved takes as nothing to replace.
    return {};
}

}  // namespace

bool isEnemyTag(std::string_view tag) {
    return std::find(std::begin(kEnemyTags), std::end(kEnemyTags), tag) != std::end(kEnemyTags);
}

bool isAllyTag(std::string_view tag) {
    return std::find(std::begin(kAllyTags), std::end(kAllyTags), tag) != std::end(kAllyTags);
}

bool soldierHit(const dusk::GameObject& soldier, SoldierHookState& state, float health,
                bool hitByPlayer) {
    if (health > 0 || state.deathSeen || !isEnemyTag(soldier.tag)) return false;
    // Set before the look at hitByPlayer, so a kill by an unmarked hit uses up the one decision
    // and a later shot at the body stops at the test above.
    state.deathSeen = true;
    if (!hitByPlayer) return false;
    const SceneRole role = sceneRole(activeSceneName());
    if (role != SceneRole::TeamBattle && role != SceneRole::StoryMission) return false;
    LevelController* c = GameManager::controller();
    if (!c) return false;
    c->countPlayerKill();
    return true;
}

dusk::GameObject* teamControllerObject(dusk::Runtime& rt) {
    static dusk::NamedLookup lookup(kTeamControllerName);
    return lookup.get(rt);
}

LevelController* teamController(dusk::Runtime& rt) {
    dusk::GameObject* o = teamControllerObject(rt);
    return o ? o->getComponent<LevelController>() : nullptr;
}

bool soldierRemoved(const dusk::GameObject& soldier, SoldierHookState& state) {
    if (state.removalDone) return false;
    // Set before the scene check, so a removal outside a team battle uses up the one run as well.
    state.removalDone = true;
    if (!isTeamBattleScene(activeSceneName())) return false;
    const std::string message = replacementMessage(soldier.tag);
    if (message.empty()) return false;
    dusk::sendMessage(state.spawner.get(), message);
    dusk::Context* cx = soldier.contextOrNull();
    // The score needs the soldier's context and the scene's controller. Without either, only the
    // score is left out; the replacement was already asked for, so the result is still true.
    if (LevelController* c = cx ? teamController(cx->runtime()) : nullptr)
        c->countTeamKill(isEnemyTag(soldier.tag));
    return true;
}

int tuningLevel(int level) {
    return std::clamp(level, 1, kToughestLevel);
}

SoldierTuning tuneSoldier(std::string_view scene, std::string_view tag, int savedLevel,
                          std::string_view stateOfGame, const SoldierTuning& templateValues) {
    SoldierTuning t = templateValues;
    const int level = tuningLevel(savedLevel);
    const bool ally = isAllyTag(tag);
    const float L = static_cast<float>(level);

    // Tougher with each level; allies of the early levels are weaker and unshielded.
    auto levelHealth = [&] {
        t.health = 5.0f * L + 50.0f;
        if (ally && level <= 9) {
            t.health -= L + 20.0f;
            t.shieldsBlock = false;
        }
    };
    // More accurate with each level; never below perfect aim (the allies' extra is part of
    // the formula, so only the final value is held at 0).
    auto levelAim = [&](float allyExtra) {
        t.inaccuracy = std::max(0.0f, 5.0f - 0.05f * L + (ally ? allyExtra : 0.0f));
    };

    // What changes, and by how much, is the scene's row of the role table.
    const SoldierTuningRule rule = sceneRowOrEmpty(scene).soldiers;
    if (rule.healthByLevel) levelHealth();
    if (rule.aimByLevel) levelAim(rule.allyAimExtra);
    if (rule.sharperWhenAttacking && stateOfGame == kAlertAttacking && t.inaccuracy > 0.5f)
        t.inaccuracy -= 0.5f;
    return t;
}

SoldierTuning tuneNewSoldier(std::string_view tag, const SoldierTuning& templateValues) {
    // Level and alert state are read at the time of the call, so a later change reaches only
    // soldiers tuned after it.
    const GameManager& gm = GameManager::Instance();
    return tuneSoldier(activeSceneName(), tag, gm.CurrentLevel, gm.StateOfGame, templateValues);
}

}  // namespace duskline
