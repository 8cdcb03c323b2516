// Level selection: the story levels (opened one after another with progress) or the team
// battles (20 and 40 kills opened by winning the smaller one), and the load of the chosen
// level behind a loading screen.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/runtime.h"
#include "engine/ui/button.h"
#include "engine/ui/slider.h"
#include "game/level/level_records.h"
#include "game/level/scenes.h"

namespace duskline {

class LevelSelection : public dusk::Behaviour {
    DUSK_BEHAVIOUR(LevelSelection)
  public:
    Scenes PreviousScene = Scenes::MainMenu;
    Scenes NextScene = Scenes::PlayerSelection;
    bool Locked = true;
    std::int32_t PlayableLevels = 6;
    ObjectRef LoadingScreen;
    dusk::Ref<dusk::Slider> FillBar;
    std::vector<dusk::Ref<dusk::Button>> LevelButtons;
    std::int32_t SequenceID = 0;
    std::shared_ptr<dusk::LoadOperation> async;
    ObjectRef pvpLevel;
    ObjectRef storyLevel;

    void fields(dusk::FieldVisitor& v) override {
        v("PreviousScene", PreviousScene);
        v("NextScene", NextScene);
        v("Locked", Locked);
        v("PlayableLevels", PlayableLevels);
        v("LoadingScreen", LoadingScreen);
        v("FillBar", FillBar);
        v("LevelButtons", LevelButtons);
        v("SequenceID", SequenceID);
        v("pvpLevel", pvpLevel);
        v("storyLevel", storyLevel);
    }
    void declareMessages(dusk::MessageTable& t) override;
    void awake() override;
    void start() override;
    void update() override;

    void InitializeGame();
    void LevelsInit();
    void PlayLevel(std::int32_t level);
    dusk::Sequence LevelStart();
    void NextLevelPVP(std::int32_t killTarget);
    void BackBtn();
};

}  // namespace duskline
