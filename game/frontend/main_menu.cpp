// The main menu.
#include "game/frontend/main_menu.h"

#include "engine/core/runtime.h"
#include "engine/render/render_components.h"
#include "engine/services/services.h"
#include "game/frontend/advertising_front.h"
#include "game/frontend/screen_support.h"
#include "game/frontend/settings_screen.h"
#include "game/level/game_manager.h"
#include "game/progress/save_data.h"

namespace duskline {

using namespace screens;

// Runs the menu from its first frame to the change of scene. Ads are requested in awake; start
// then sets up the game and fills the coin and rank labels from the save. Buttons reach their
// methods by the names registered here, while update watches the back key. Play runs as a
// sequence, because it has to show the loading object and wait before it stores the mode and
// changes the scene.
void MainMenu::declareMessages(dusk::MessageTable& t) {
    t.on("PlayBtn", &MainMenu::PlayBtn);
    t.on("ShowRateUs", &MainMenu::ShowRateUs);
    t.on("MoreFunBtn", &MainMenu::MoreFunBtn);
    t.on("ResetSaveData", &MainMenu::ResetSaveData);
    t.on("Exit", &MainMenu::Exit);
}

void MainMenu::awake() {
    if (AdvertisingFront* ads = AdvertisingFront::Instance()) {
        ads->ShowBanner(0);
        ads->ShowInterstitial(0);
    }
}

void MainMenu::start() {
    // A default for the battle mode; choosing a battle in the level selection overwrites it.
    GameManager::Instance().pvpCounter = 10;
    resumeTime(context());
    InitializeGame();
    InitializeUI();
    logUsage(context(), "main_menu_started", "started");
}

void MainMenu::InitializeGame() {
    GameManager::Instance().InitializeGame();
    const SaveData& save = *SaveData::Instance();
    setLabel(coins.get(), {0}, std::to_string(save.Coins));
    setLabel(ID.get(), {3}, "Rank " + std::to_string(save.Level1));
}

void MainMenu::InitializeUI() {
    show(ExitDialogue, false);
}

void MainMenu::update() {
    if (!phoneBackPressed(context())) return;
    // The back key closes what is open on top before it asks to leave the game, and a
    // second press closes the exit dialog again.
    for (const ObjectRef* panel : {&StoreNotice, &ResetDialog, &Settings, &ExitDialogue})
        if (dusk::GameObject* p = panel->get(); p && p->activeSelf()) {
            // A page over the settings (controls, the policy) goes before the settings do.
            auto* settings = panel == &Settings ? p->getComponent<SettingsScreen>() : nullptr;
            if (!settings || !settings->closePage()) show(p, false);
            return;
        }
    stopDissolve();
    show(ExitDialogue, true);
}

void MainMenu::stopDissolve() {
    if (dusk::GameObject* d = dissolver.get())
        for (auto* effect : d->getComponentsInChildren<dusk::Dissolve>(true)) {
            // Disabling is paired with setting the amount back to 0, so the effect does not keep
            // the value it had reached.
            effect->setEnabled(false);
            effect->amount = 0.0f;
        }
}

void MainMenu::PlayBtn(std::int32_t mode) {
    startSequence(_play(mode));
    logUsage(context(), "main_menu_ended", "ended");
}

dusk::Sequence MainMenu::_play(std::int32_t mode) {
    show(characterModel, false);
    stopDissolve();
    show(Loading, true);
    // Counted in real seconds, so the pause does not depend on the speed of game time.
    co_await dusk::waitRealSeconds(1.0);
    // The mode must be stored before the scene loads, because the level selection reads it in its
    // awake(). A value other than 1 or 2 keeps the mode set earlier.
    if (mode == 1) GameManager::Instance().Mode = 1;
    if (mode == 2) GameManager::Instance().Mode = 2;
    runtime().loadScene(sceneName(NextScene));
}

// The store addresses go to the link opener, which a store build opens; this build's opener
// has no store, so the menu says so.
void MainMenu::ShowRateUs() {
    openLink(context(), kStorePageLink);
    show(StoreNotice, true);
}

void MainMenu::MoreFunBtn() {
    openLink(context(), kMakerPageLink);
    show(StoreNotice, true);
}

void MainMenu::ResetSaveData() {
    // The new game replaces the file in one atomic write: no delete first, so a kill or a
    // failed write in between never leaves the player without a save.
    SaveData::ClearInstance();
    SaveLoad::ResetProgress();
}

void MainMenu::Exit() {
    if (dusk::Services* s = context().services()) s->appQuit.quit();
}

}  // namespace duskline
