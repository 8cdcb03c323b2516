// Splash screen, policy acceptance, loading bar, kept objects.
#include "game/frontend/splash_screen.h"

#include "engine/core/prefs.h"
#include "engine/core/runtime.h"
#include "engine/ui/graphic.h"
#include "engine/ui/slider.h"
#include "game/frontend/player_selection.h"
#include "game/frontend/screen_support.h"
#include "game/level/game_manager.h"
#include "game/progress/pref_keys.h"
#include "game/progress/save_data.h"

namespace duskline {

using namespace screens;

// Leads from launch to the next scene and feeds the armory's loading bar. At the start time is set
// running and the game initialised if it was not yet. A stored acceptance then starts the timed
// scene load at once; otherwise the load waits for the Accept message, which stores the acceptance
// and starts the same sequence.
void SplashScreen::declareMessages(dusk::MessageTable& t) {
    t.on("Policy", &SplashScreen::Policy);
    t.on("Accept", &SplashScreen::Accept);
}

void SplashScreen::start() {
    resumeTime(context());
    // The manager may already be initialised when this scene is entered again, and its state is
    // then kept.
    if (!GameManager::Instance().Initialized) InitializeGame();
    if (runtime().prefs().getInt(keys::kPolicyAccepted) == 1) {
        show(PolicyPanelLink, false);
        startSequence(StartGame());
    }
}

void SplashScreen::InitializeGame() {
    GameManager::Instance().InitializeGame();
}

void SplashScreen::Policy() {
    openLink(context(), PolicyLink);
}

void SplashScreen::Accept() {
    show(PolicyPanelLink, false);
    runtime().prefs().setInt(keys::kPolicyAccepted, 1);
    startSequence(StartGame());
}

dusk::Sequence SplashScreen::StartGame() {
    co_await dusk::waitSeconds(WaitTime);
    runtime().loadScene(sceneName(NextScene));
}

float loadBarFill(float progress) {
    // 0.89 stays 0.89, while 0.9 jumps to 1.
    return progress >= 0.9f ? 1.0f : progress;
}

void Loading::fields(dusk::FieldVisitor& v) {
    v("sync", sync);
}

void Loading::update() {
    PlayerSelection* armory = sync.get();
    // Until the armory has a load under way there is no progress to read, and the bar is left as
    // it is.
    if (!armory || !armory->async) return;
    const float fill = loadBarFill(armory->async->progress());
    if (auto* bar = gameObject()->getComponent<dusk::Image>()) bar->setFillAmount(fill);
    if (auto* slider = gameObject()->getComponent<dusk::Slider>()) slider->setValue(fill);
}

void DontDestroy::awake() {
    runtime().dontDestroyOnLoad(gameObject());
}

}  // namespace duskline
