// The game state and its routing of reports to the active scene's level controller, by the
// scene's role.
#include "game/level/game_manager.h"

#include <memory>

#include "engine/core/context.h"
#include "engine/core/handle.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "game/level/level_controller.h"
#include "game/level/scenes.h"
#include "game/progress/save_data.h"

namespace duskline {
namespace {

std::unique_ptr<GameManager>& instanceSlot() {
    static std::unique_ptr<GameManager> instance;
    return instance;
}

// The object found under the controller tag, kept between reports. A handle, so a scene
// switch that destroys the object empties it and the next report looks again.
struct ControllerCache {
    dusk::Ref<dusk::GameObject> holder;
    const dusk::Scene* scene = nullptr;
};

ControllerCache& cache() {
    static ControllerCache c;
    return c;
}

dusk::Context*& playContextSlot() {
    static dusk::Context* context = nullptr;
    return context;
}

// Unbinds the game from its runtime when that runtime's context goes.
struct PlayBinding {
    explicit PlayBinding(dusk::Context* c) : context(c) {}
    PlayBinding(const PlayBinding&) = delete;
    PlayBinding& operator=(const PlayBinding&) = delete;
    dusk::Context* context;
    ~PlayBinding() {
        if (playContextSlot() != context) return;
        playContextSlot() = nullptr;
        SaveLoad::BindTo(nullptr);
    }
};

dusk::GameObject* taggedController() {
    // The game state is a process-wide singleton reached from any behaviour, with no object of
    // its own: it looks in the runtime the game plays in.
    dusk::Context* cx = GameManager::PlayContext();
    if (!cx) return nullptr;
    dusk::Runtime* rt = &cx->runtime();
    ControllerCache& c = cache();
    dusk::GameObject* o = c.holder.get();
    if (o && c.scene == rt->activeScene() && o->tag == kControllerTag && o->activeInHierarchy())
        return o;
    o = rt->findWithTag(kControllerTag);
    c.holder = o;
    c.scene = rt->activeScene();
    return o;
}

void logDropped(const std::string& scene) {
    const SceneRoleRow* row = sceneRow(scene);
    const std::string expected = row ? std::string(row->controller) : "level controller";
    dusk::Log::warning("No " + expected + " on an object tagged \"" + kControllerTag + "\" in " +
                       scene + ": report dropped");
}

}  // namespace

GameManager& GameManager::Instance() {
    auto& slot = instanceSlot();
    if (!slot) slot.reset(new GameManager());
    return *slot;
}

dusk::Context* GameManager::PlayContext() {
    return playContextSlot();
}

void GameManager::PlayIn(dusk::Context& context) {
    // The game plays in one runtime at a time: a second one made beside it (a tool's, a
    // test's) leaves the binding alone.
    if (playContextSlot()) return;
    playContextSlot() = &context;
    SaveLoad::BindTo(&context.runtime());
    context.keep(std::make_shared<PlayBinding>(&context));
}

void GameManager::ResetForTests() {
    instanceSlot().reset();
    cache() = ControllerCache{};
}

LevelController* GameManager::controller() {
    dusk::GameObject* o = taggedController();
    return o ? o->getComponent<LevelController>() : nullptr;
}

TeamBattleHooks* GameManager::teamBattleController() {
    dusk::GameObject* o = taggedController();
    return o ? o->getComponent<TeamBattleHooks>() : nullptr;
}

void GameManager::InitializeGame() {
    SaveData::SetInstance();
    SaveLoad::LoadProgress();
    Initialized = true;
}

void GameManager::TaskComplete() {
    // Lowered before the scene test: a report from anywhere still counts.
    if (Objectives >= 1) --Objectives;
    const std::string scene = activeSceneName();
    switch (sceneRole(scene)) {
        case SceneRole::TeamBattle: {
            LevelController* c = controller();
            if (!c) return logDropped(scene);
            c->OnLevelCheck(0);
            // Taken again: the evaluation may have changed the scene's objects.
            if (LevelController* again = controller()) again->onFinish();
            return;
        }
        case SceneRole::StoryMission: {
            if (GameStatusOn != 0) {
                dusk::Log::info("scene error");
                return;
            }
            LevelController* c = controller();
            if (!c) return logDropped(scene);
            c->OnLevelCheck(0);
            return;
        }
        case SceneRole::Menu:
        case SceneRole::None:
            break;
    }
    dusk::Log::info("scene error");
}

void GameManager::GameLoose(std::int32_t reasonIndex) {
    const std::string scene = activeSceneName();
    const SceneRole role = sceneRole(scene);
    if (role != SceneRole::TeamBattle && role != SceneRole::StoryMission) {
        dusk::Log::info("scene error");
        return;
    }
    if (GameStatus == kStatusLost) {
        // Battles end on the first loss silently; a mission says the report came twice.
        if (role == SceneRole::StoryMission)
            dusk::Log::warning("Game loose being called multiple times !");
        return;
    }
    GameStatus = kStatusLost;
    LevelController* c = controller();
    if (!c) return logDropped(scene);
    c->OnLevelCheck(reasonIndex);
    if (LevelController* again = controller()) again->onFinish();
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
