// Component registration for the whole game.
#include "game/game.h"

#include "engine/animation/animation.h"
#include "engine/audio/audio.h"
#include "engine/core/context.h"
#include "engine/kit/kit.h"
#include "engine/physics/physics.h"
#include "engine/render/render_components.h"
#include "engine/ui/ui.h"
#include "engine/ui_draw/canvas.h"
#include "engine/ui_draw/touch_controls.h"
#include "game/frontend/screen_pieces.h"
#include "game/frontend/settings_screen.h"
#include "game/level/game_manager.h"
#include "game/level/level_components.h"
#include "game/level/scenes.h"
#include "game/missions/mission_components.h"
#include "game/modes/modes_components.h"
#include "game/modes/survival.h"
#include "game/player/player_components.h"

namespace duskline {

// Supplies the engine with the game's scene list and its component types. Registration covers the
// engine's components first, then the game's own, then the settings scene system, and ends with an
// installer that ties the game manager to new runtimes. It has to run before the runtime the game
// plays in is made.
std::vector<std::string> sceneList() {
    return buildSceneList();
}

void registerComponents() {
    // Repeated calls do nothing, so the scene system and the installer are not added twice.
    static bool done = false;
    if (done) return;
    done = true;
    dusk::registerUiComponents();
    dusk::registerAudioComponents();
    dusk::registerKitComponents();
    dusk::registerAnimationComponents();
    dusk::registerPhysicsComponents();
    dusk::registerRenderComponents();
    dusk::registerUiDrawComponents();
    dusk::registerCanvasComponents();
    registerLevelComponents();
    registerModesComponents();
    registerMissionComponents();
    registerSurvivalComponents();
    registerPlayerComponents();
    registerFrontendComponents();
    // This adds a scene system factory, not a component type.
    registerSettingsSystem();
    // Every runtime made from now on is the one the game plays in, until it goes.
    dusk::Context::registerInstaller(GameManager::PlayIn);
}

}  // namespace duskline
