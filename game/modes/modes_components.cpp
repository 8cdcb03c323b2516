// Registration of the game modes' components.
#include "game/modes/modes_components.h"

#include "engine/ai/navigation.h"
#include "engine/core/component.h"
#include "game/modes/enemy_spawning.h"
#include "game/modes/game_controller.h"
#include "game/modes/player_spawning.h"
#include "game/modes/soldier_link.h"

namespace duskline {

// Puts the engine's AI components and the four game mode components in the component registry,
// then installs the soldier hooks, so that one call sets up both kinds of wiring.
void registerModesComponents() {
    dusk::registerAiComponents();
    dusk::registerComponent<GameController>();
    dusk::registerComponent<EnemySpawning>();
    dusk::registerComponent<PlayerSpawning>();
    dusk::registerComponent<SoldierLink>();
    installSoldierHooks();
}

}  // namespace duskline
