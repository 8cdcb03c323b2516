// The main menu: coins and rank, the two modes, rate and more-games links, the save-data
// reset, the exit dialog (also on the phone's back key) and the way to the settings.
#pragma once

#include <cstdint>

#include "engine/core/component.h"
#include "engine/core/sequence.h"
#include "game/level/level_records.h"
#include "game/level/scenes.h"

namespace duskline {

// The store addresses the menu's links open.
inline constexpr const char* kStorePageLink = "market://details?id=com.duskline.game";
inline constexpr const char* kMakerPageLink = "market://search?q=pub:Duskline+Games";

class MainMenu : public dusk::Behaviour {
    DUSK_BEHAVIOUR(MainMenu)
  public:
    Scenes NextScene = Scenes::LevelSelection;
    ObjectRef coins;    // child 0: the balance label
    ObjectRef ID;       // player card; child 3: the rank label
    ObjectRef Loading;  // shown while leaving the menu
    ObjectRef ExitDialogue;
    ObjectRef dissolver;  // carries the dissolve effect of the character model
    ObjectRef characterModel;
    std::int32_t SequenceID = 0;
    ObjectRef Settings;  // the settings panel
    // Says that this build has no store page, after the rate and more-games links.
    ObjectRef StoreNotice;
    ObjectRef ResetDialog;

    void fields(dusk::FieldVisitor& v) override {
        v("NextScene", NextScene);
        v("coins", coins);
        v("ID", ID);
        v("Loading", Loading);
        v("ExitDialogue", ExitDialogue);
        v("dissolver", dissolver);
        v("characterModel", characterModel);
        v("SequenceID", SequenceID);
        v("Settings", Settings);
        v("StoreNotice", StoreNotice);
        v("ResetDialog", ResetDialog);
    }
    void declareMessages(dusk::MessageTable& t) override;
    void awake() override;
    void start() override;
    void update() override;

    void InitializeGame();
    void InitializeUI();
    void PlayBtn(std::int32_t mode);
    dusk::Sequence _play(std::int32_t mode);
    void ShowRateUs();
    void MoreFunBtn();
    void ResetSaveData();
    void Exit();

  private:
    void stopDissolve();
};

}  // namespace duskline
