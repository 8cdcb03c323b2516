// The team-battle controller: keeps the two team scores and the player's own kills, plays
// the announcer at fixed scores, decides the battle when a side reaches the kill target,
// then runs the end: result panel with the made-up team scoreboard, kill coins, rank power
// and promotion, the unlock of the next battle size, the usage event and the ad request.
// It also serves the battle's controls (pause, resume, retry, next, menu, sensitivities).
// Its object carries both the tag "GameController" and the name "GameContoller".
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/sequence.h"
#include "game/level/level_controller.h"

namespace duskline {

class GameController : public LevelControllerBase, public TeamBattleHooks {
    DUSK_BEHAVIOUR(GameController)
  public:
    // --- scene data, then run time (with the shared ones of LevelControllerBase) ---
    ObjectRef menu;  // shown after a win
    ObjectRef next;  // shown after a win
    Scenes NextScene = Scenes::BoxP5;
    ObjectRef team1, team2;        // the soldier groups, hidden when the battle ends
    std::int32_t EnemyKills = 0;   // the enemy side's score
    std::int32_t Playerkills = 0;  // the player's side's score
    ObjectRef Ekill, Pkill;        // score boxes; child 0 carries the text
    ObjectRef Ending;
    ObjectRef kills;  // the in-battle kill display
    std::int32_t PlayableLevels = 100;
    std::vector<Level_Data> Levels;
    bool ReasonBased = false;
    std::vector<GameOver> States;
    float GameWinDelay = 1.0f;
    float GameLooseDelay = 1.0f;
    std::int32_t SequenceID = 0;
    std::int32_t minutes = 0;
    std::int32_t seconds = 0;
    std::string time;
    std::int32_t currentLevel = 0;  // the rank
    std::int32_t currentPlayer = 0;
    std::int32_t FinishCount = 0;
    bool isTimerEnabled = false;
    std::int32_t Rewardamount = 0;
    bool TimerPaused = false;
    ObjectRef voices;  // child i carries announcer line i
    bool voicescheck1 = false, voicescheck2 = false, voicescheck3 = false, voicescheck4 = false;
    float CurrentPowerValue = 0.0f;
    float CurrentPowerValueLimit = 0.0f;
    float RemainingPowervalue = 0.0f;
    std::int32_t StartLevel = 1;
    std::int32_t StartPlayer = 1;
    std::int32_t ObjectivesLeft = 0;
    float LevelTime = 0.0f;
    bool stopUpdate = false;
    std::int32_t reward = 0;
    float TimePerct = 0.0f;

    void fields(dusk::FieldVisitor& v) override;
    void validate(std::vector<std::string>& problems) const override;
    void declareMessages(dusk::MessageTable& t) override;
    void awake() override;
    void start() override;
    void update() override;

    // --- reports and hooks (the level-controller interface) ---
    void OnLevelCheck(int reasonIndex) override;
    void onFinish() override;
    void SwitchPlayer(int PlayerIndex, bool isActive) override;
    void setTimerPaused(bool paused) override { TimerPaused = paused; }
    void countPlayerKill() override { ++Mykills; }
    void countTeamKill(bool enemyDied) override { ++(enemyDied ? Playerkills : EnemyKills); }

    // --- controls ---
    void complete();
    void ShowInstruction();
    void PauseGame();
    void PauseGamewithoutstatus();
    void ResumeGame();
    void RetryLevel();
    void NextLevel();
    void MainMenu();
    void normalsensitivity();
    void scopesensitivitycall();
    void destroyallplayers();

    // --- steps ---
    void ActivateLevel();
    void SetGameOverReason(std::int32_t reasonIndex);
    void ShowAds(std::int32_t id);
    void distributemyteamkills(bool x);
    void calculateRankOnLose();
    void calculateRankOnWin();
    void calculateRemaiingRankOnWin(std::int32_t next);
    void UpdateLevel();
    dusk::Sequence fillbar(float total_num, float step, std::int32_t next);

    // The voice child played at battle start, or -1 before it.
    int startVoice() const { return startVoice_; }
    bool endStarted() const { return endStarted_; }

  private:
    dusk::Sequence endSequence();
    void playVoice(int child);
    void logPanel(const char* name, dusk::GameObject* panel) const;
    dusk::GameObject* lookRotatorHolder() const;
    void switchPlayerControl(std::int32_t index) { SwitchPlayer(index, true); }
    void pauseGameControl(std::int32_t) { PauseGame(); }

    int startVoice_ = -1;
    bool endStarted_ = false;
};

}  // namespace duskline
