// The first scene: loads the progress once, asks on the first run for the privacy policy
// to be accepted, waits, then opens the main menu. Also the loading bar of the armory's
// loading screen, and the script that keeps its object across scene changes.
#pragma once

#include <string>

#include "engine/core/component.h"
#include "engine/core/sequence.h"
#include "game/level/level_records.h"
#include "game/level/scenes.h"

namespace duskline {

class PlayerSelection;

// The privacy policy that ships with the game, under the assets folder: read in the game's
// own panel and opened in the system's browser.
inline constexpr const char* kPrivacyPolicyFile = "policy/privacy.txt";

class SplashScreen : public dusk::Behaviour {
    DUSK_BEHAVIOUR(SplashScreen)
  public:
    Scenes NextScene = Scenes::MainMenu;
    float WaitTime = 3.0f;
    std::string PolicyLink = kPrivacyPolicyFile;  // an address, or a file under the assets
    ObjectRef PolicyPanelLink;  // the policy panel with its policy and accept buttons

    void fields(dusk::FieldVisitor& v) override {
        v("NextScene", NextScene);
        v("WaitTime", WaitTime);
        v("PolicyLink", PolicyLink);
        v("PolicyPanelLink", PolicyPanelLink);
    }
    void declareMessages(dusk::MessageTable& t) override;
    void start() override;

    void InitializeGame();
    void Policy();
    void Accept();
    dusk::Sequence StartGame();
};

// The bar of the armory's loading screen: its image fills with the progress of the
// armory's scene load, full from 0.9 (the load is then only waiting to switch in).
class Loading : public dusk::Behaviour {
    DUSK_BEHAVIOUR(Loading)
  public:
    dusk::Ref<PlayerSelection> sync;

    void fields(dusk::FieldVisitor& v) override;
    void update() override;
};

// Keeps its object alive across scene changes.
class DontDestroy : public dusk::Behaviour {
    DUSK_BEHAVIOUR(DontDestroy)
  public:
    void awake() override;
};

// Bar fill for a load's progress: the progress, or full from 0.9 on.
float loadBarFill(float progress);

}  // namespace duskline
