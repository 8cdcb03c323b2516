// Scene names from the scene enumeration, and the active scene's name.
#include "game/level/scenes.h"

#include "engine/core/context.h"
#include "engine/core/runtime.h"
#include "game/level/game_manager.h"

namespace duskline {

std::string sceneName(Scenes scene) {
    return std::string(dusk::enumName(scene));
}

std::string activeSceneName() {
    // Asked by the game state's reports, which come from anywhere with no object at hand:
    // the runtime the game plays in.
    dusk::Context* cx = GameManager::PlayContext();
    dusk::Scene* s = cx ? cx->runtime().activeScene() : nullptr;
    return s ? s->name() : std::string();
}

}  // namespace duskline
