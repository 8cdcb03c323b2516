// Notices, turntables, scene links, and the front end's component registration.
#include "game/frontend/screen_pieces.h"

#include <glm/gtc/quaternion.hpp>

#include "engine/core/runtime.h"
#include "game/frontend/advertising_front.h"
#include "game/frontend/level_selection.h"
#include "game/frontend/main_menu.h"
#include "game/frontend/player_selection.h"
#include "game/frontend/policy_reader.h"
#include "game/frontend/settings_screen.h"
#include "game/frontend/splash_screen.h"

namespace duskline {

// Drives small scene behaviours: a timed hide run as a sequence, a turn made each frame and a
// scene change set off by a message. It also hands the front end's component types to the engine.
// The hide and the turn use real or unscaled time, so a time scale of 0 does not stop them.
void HideAfter::onEnable() {
    // A wait left over from an earlier showing would otherwise hide the object too soon.
    stopAllSequences();
    startSequence(hideLater());
}

dusk::Sequence HideAfter::hideLater() {
    co_await dusk::waitRealSeconds(Seconds);
    gameObject()->setActive(false);
}

void Turntable::update() {
    const float step = DegreesPerSecond * context().time().unscaledDeltaTime;
    // Multiplying from the left turns about the parent's vertical axis, even when the model itself
    // is tilted.
    gameObject()->localRotation =
        glm::angleAxis(glm::radians(step), glm::vec3(0, 1, 0)) * gameObject()->localRotation;
}

void SceneLink::declareMessages(dusk::MessageTable& t) {
    t.on("Open", &SceneLink::Open);
}

void SceneLink::Open() {
    runtime().loadScene(sceneName(Scene));
}

void registerFrontendComponents() {
    dusk::registerComponent<SplashScreen>();
    dusk::registerComponent<Loading>();
    dusk::registerComponent<DontDestroy>();
    dusk::registerComponent<AdvertisingFront>();
    dusk::registerComponent<MainMenu>();
    dusk::registerComponent<LevelSelection>();
    dusk::registerComponent<PlayerSelection>();
    dusk::registerComponent<LoadoutView>();
    dusk::registerComponent<PolicyReader>();
    dusk::registerComponent<SettingsScreen>();
    dusk::registerComponent<HideAfter>();
    dusk::registerComponent<Turntable>();
    dusk::registerComponent<SceneLink>();
}

}  // namespace duskline
