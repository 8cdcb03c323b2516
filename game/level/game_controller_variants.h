// Two further objective controllers on the mission controller's records and steps. They
// initialise their level in full (panels and characters hidden, items placed, level data
// checked), show each objective's instruction at once instead of a paused statement, switch
// the characters' control panels, pay no coins, show a panel of their own after the last
// level, never mark play as halted and log no usage events. GameController2 keeps story
// progress and asks for an ad at every pause and at each level end; GameController3 keeps
// its own progress counter and shows no ads.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "game/level/game_controller1.h"
#include "game/progress/save_data.h"

namespace duskline {

class ObjectiveControllerVariant : public GameController1 {
  public:
    void fields(dusk::FieldVisitor& v) override;
    void validate(std::vector<std::string>& problems) const override;
    void declareMessages(dusk::MessageTable& t) override;
    void awake() override {}  // no sliders to restore
    void onFinish() override {}

    void InitializeLevel();
    void SwitchControls() override;
    void ActivateFinishPoint() override;
    void GiveRewards() override;
    void UpdateLevel() override;
    void ShowAds(std::int32_t id) override;
    void PauseGame();
    void ResumeGame() override;
    void NextLevel() override;

  protected:
    ObjectiveControllerVariant(std::int32_t playableLevels, bool ads,
                               std::int32_t SaveData::*progress)
        : ads_(ads), progress_(progress) {
        PlayableLevels = playableLevels;
    }

    void initializeLevelHook() override { InitializeLevel(); }
    bool logsUsageEvents() const override { return false; }
    bool paysOnLoss() const override { return false; }
    dusk::Sequence OnLevelStatus() override;

  private:
    bool ads_;
    std::int32_t SaveData::*progress_;  // the save record's counter this controller raises
};

class GameController2 : public ObjectiveControllerVariant {
    DUSK_BEHAVIOUR(GameController2)
  public:
    GameController2() : ObjectiveControllerVariant(15, true, &SaveData::Level2) {}
};

class GameController3 : public ObjectiveControllerVariant {
    DUSK_BEHAVIOUR(GameController3)
  public:
    GameController3() : ObjectiveControllerVariant(6, false, &SaveData::Level3) {}
};

}  // namespace duskline
