// Scene names from the scene enumeration, and the active scene's name.
#include "game/level/scenes.h"

#include "engine/core/runtime.h"

namespace duskline {

std::string sceneName(Scenes scene) {
    return std::string(dusk::enumName(scene));
}

std::string activeSceneName() {
    // Asked by the game state's reports, which come from anywhere with no object at hand.
    dusk::Runtime* rt = dusk::Runtime::currentOrNull();
    dusk::Scene* s = rt ? rt->activeScene() : nullptr;
    return s ? s->name() : std::string();
}

}  // namespace duskline
