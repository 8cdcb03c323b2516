// Registration of the level framework's components.
#include "game/level/level_components.h"

#include "engine/core/component.h"
#include "game/level/game_controller1.h"
#include "game/level/game_controller_variants.h"

namespace duskline {

void registerLevelComponents() {
    dusk::registerComponent<GameController1>();
    dusk::registerComponent<GameController2>();
    dusk::registerComponent<GameController3>();
}

}  // namespace duskline
