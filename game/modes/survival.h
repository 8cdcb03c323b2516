// The night-survival rules of the story scene: a survival countdown that grows with the
// level and completes one objective when it runs out, food served on random food points and
// replaced when eaten, the half-time switch that makes newly made enemies more accurate,
// and the kill display. Level ends in the story scene go to the mission controller; this
// controller's own end sequence (its result figures, coins and progress) runs when its
// OnLevelCheck is called: the story scene binds it to the mission controller's LevelEnded.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/sequence.h"
#include "game/level/level_controller.h"

namespace duskline {

class GameControllerSurvival : public LevelControllerBase {
    DUSK_BEHAVIOUR(GameControllerSurvival)
  public:
    // --- scene data (with the shared ones of LevelControllerBase) ---
    Scenes NextScene = Scenes::NightSurvival;
    ObjectRef team1, team2;  // hidden at the end
    std::int32_t EnemyKills = 0;
    std::int32_t Playerkills = 0;
    ObjectRef Ekill, Pkill;  // HUD boxes; child 0 of Pkill carries the kill text
    ObjectRef Ending, kills;
    ObjectRef Timer;       // the countdown box, hidden at the end
    ObjectRef Food;        // template of one food pick-up, tagged "Food"
    ObjectRef Foodpoints;  // children 0 to 14 are the food points
    std::int32_t PlayableLevels = 6;
    std::vector<Level_Data> Levels;  // used only by ActivateLevel
    bool ReasonBased = false;
    std::vector<GameOver> States;
    float GameWinDelay = 0.0f;
    float GameLooseDelay = 0.0f;
    std::int32_t SequenceID = 0;
    ObjectRef voices;  // voice set: child 8 the victory line, child 9 the defeat line

    // --- run time ---
    std::int32_t minutes = 0;
    std::int32_t seconds = 0;
    std::string time;
    std::int32_t currentLevel = 0;  // the level played (story progress unless chosen)
    std::int32_t currentPlayer = 0;
    std::int32_t FinishCount = 0;
    bool isTimerEnabled = false;
    std::int32_t Rewardamount = 0;
    bool TimerPaused = false;
    float CurrentPowerValue = 0.0f;
    float CurrentPowerValueLimit = 0.0f;
    float RemainingPowervalue = 0.0f;
    std::int32_t StartLevel = 1;
    std::int32_t StartPlayer = 1;
    std::int32_t ObjectivesLeft = 0;
    float LevelTime = 0.0f;      // seconds left
    float FullLevelTime = 0.0f;  // the countdown's full length
    std::int32_t reward = 0;
    float TimePerct = 0.0f;

    // Food points addressed by the draw, and how often it draws before it searches.
    static constexpr int kFoodPoints = 15;
    static constexpr int kFoodDraws = 32;

    void fields(dusk::FieldVisitor& v) override;
    void validate(std::vector<std::string>& problems) const override;
    void declareMessages(dusk::MessageTable& t) override;
    void awake() override;
    void start() override;
    void update() override;

    // --- LevelController ---
    void OnLevelCheck(std::int32_t reasonIndex) override;
    void onFinish() override;
    void SwitchPlayer(std::int32_t PlayerIndex, bool isActive) override;
    void setTimerPaused(bool paused) override { TimerPaused = paused; }

    // --- operations bound to controls ---
    void complete();
    void ShowInstruction();
    void PauseGame();
    void PauseGamewithoutstatus();
    void ResumeGame();
    void RetryLevel();
    void NextLevel();
    void MainMenu();
    void calculateRankOnLose();
    void calculateRankOnWin();
    void calculateRankOnWin1();
    void calculateRemaiingRankOnWin(std::int32_t next);

    // --- steps ---
    void survivalTime();
    // Places one food on a free point; false (logged) when none is free.
    bool FoodServer();
    void GameTimer();
    void ActivateLevel();
    void SetGameOverReason(std::int32_t reasonIndex);
    void DisableAudio();
    void UpdateLevel();
    dusk::Sequence fillbar(float total_num, float step, std::int32_t next);

  private:
    bool ending_ = false;  // the end sequence has begun: the night is paid once
    dusk::Sequence endSequence();
    void playVoice(std::size_t index);
    const Level_Data* record() const;
};

void registerSurvivalComponents();

}  // namespace duskline
