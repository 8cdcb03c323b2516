// The game state and its dispatch of reports by the active scene's name.
#include "game/level/game_manager.h"

#include <memory>

#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "game/level/game_controller1.h"
#include "game/level/scenes.h"
#include "game/level/team_battle_hooks.h"

namespace duskline {
namespace {

std::unique_ptr<GameManager>& instanceSlot() {
    static std::unique_ptr<GameManager> instance;
    return instance;
}

dusk::GameObject* taggedController() {
    dusk::Runtime* rt = dusk::Runtime::currentOrNull();
    return rt ? rt->findWithTag(kControllerTag) : nullptr;
}

bool isTeamBattleScene(const std::string& name) {
    return name == kBoxScene || name == kNightBattleScene;
}

void logDropped(const std::string& scene, const char* expected) {
    dusk::Log::warning(std::string("No ") + expected + " on an object tagged \"" + kControllerTag +
                       "\" in " + scene + ": report dropped");
}

}  // namespace

GameManager& GameManager::Instance() {
    auto& slot = instanceSlot();
    if (!slot) slot.reset(new GameManager());
    return *slot;
}

void GameManager::ResetForTests() {
    instanceSlot().reset();
}

GameController1* GameManager::missionController() {
    dusk::GameObject* o = taggedController();
    return o ? o->getComponent<GameController1>() : nullptr;
}

TeamBattleHooks* GameManager::teamBattleController() {
    dusk::GameObject* o = taggedController();
    return o ? o->getComponent<TeamBattleHooks>() : nullptr;
}

void GameManager::TaskComplete() {
    // Lowered before the scene test: a report from anywhere still counts.
    if (Objectives >= 1) --Objectives;
    const std::string scene = activeSceneName();
    if (isTeamBattleScene(scene)) {
        TeamBattleHooks* c = teamBattleController();
        if (!c) return logDropped(scene, "team-battle controller");
        c->OnLevelCheck(0);
        // Taken again: the evaluation may have changed the scene's objects.
        if (TeamBattleHooks* again = teamBattleController()) again->onFinish();
        return;
    }
    if (scene == kStoryScene) {
        if (GameStatusOn != 0) {
            dusk::Log::info("scene error");
            return;
        }
        GameController1* c = missionController();
        if (!c) return logDropped(scene, "GameController1");
        c->OnLevelCheck(0);
        return;
    }
    dusk::Log::info("scene error");
}

void GameManager::GameLoose(std::int32_t reasonIndex) {
    const std::string scene = activeSceneName();
    if (isTeamBattleScene(scene)) {
        if (GameStatus == kStatusLost) return;
        GameStatus = kStatusLost;
        TeamBattleHooks* c = teamBattleController();
        if (!c) return logDropped(scene, "team-battle controller");
        c->OnLevelCheck(reasonIndex);
        if (TeamBattleHooks* again = teamBattleController()) again->onFinish();
        return;
    }
    if (scene == kStoryScene) {
        if (GameStatus == kStatusLost) {
            dusk::Log::warning("Game loose being called multiple times !");
            return;
        }
        GameStatus = kStatusLost;
        GameController1* c = missionController();
        if (!c) return logDropped(scene, "GameController1");
        c->OnLevelCheck(reasonIndex);
        if (GameController1* again = missionController()) again->onFinish();
        return;
    }
    dusk::Log::info("scene error");
}

void GameManager::SwitchPlayer(std::int32_t index, bool active) {
    if (TeamBattleHooks* c = teamBattleController()) c->SwitchPlayer(index, active);
}

void GameManager::PauseTimer() {
    if (TeamBattleHooks* c = teamBattleController()) c->setTimerPaused(true);
}

void GameManager::ResumeTimer() {
    if (TeamBattleHooks* c = teamBattleController()) c->setTimerPaused(false);
}

}  // namespace duskline
