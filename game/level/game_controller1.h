// The story-mission level controller: keeps the chosen level of the story scene and drops
// the others, places the player's character, leads through the objectives (marker, mission
// statement with the game paused, instruction), counts down the time limit, decides win or
// loss when the game state reports, pays coins and opens the next story level, and runs
// the end of the level with its result panel, usage event and ad request. It also serves
// the level's controls: pause, resume, retry, next level, menu and the sensitivity sliders.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "engine/core/sequence.h"
#include "engine/ui/bound_call.h"
#include "game/level/level_controller.h"

namespace duskline {

class GameController1 : public LevelControllerBase {
    DUSK_BEHAVIOUR(GameController1)
  public:
    // Scene data beside the shared fields: told once when the level is decided, won or
    // lost, with the loss reason's index (0 for a win); the story scene's survival rules end
    // their night with it.
    std::vector<dusk::BoundCall> LevelEnded;
    // The story missions' own run state: the level and character it began with, the coins
    // of the reward window reached and the share of the time left.
    std::int32_t StartLevel = 1;
    std::int32_t StartPlayer = 1;
    std::int32_t Rewardamount = 0;
    std::int32_t reward = 0;
    float TimePerct = 0.0f;

    void fields(dusk::FieldVisitor& v) override;
    // The scene holds what the controller writes into: result-panel texts, the statement's
    // text, "SFXController".
    void validate(std::vector<std::string>& problems) const override;
    void declareMessages(dusk::MessageTable& t) override;
    void awake() override;
    void start() override;

    // --- reports from the game state ---
    void OnLevelCheck(std::int32_t reasonIndex) override;
    void onFinish() override;

    // --- operations bound to the level's controls ---
    void ShowInstruction() override;
    void DeactivatePlayer(std::int32_t PlayerIndex, bool isActive);
    void PauseGame(std::int32_t num);
    void RetryLevel() override;
    void NextLevel() override;
    void MainMenu() override;

    // --- steps ---
    void InitializeAudio(dusk::GameObject* obj, const std::string& name);
    void InitializeGame();
    void SpawnPlayers();
    void SetPlayerPosition(dusk::GameObject* Player, dusk::GameObject* Position);
    void SwitchControls() override;
    void ActivateLevel();
    virtual void ActivateFinishPoint();
    void GameTimer();
    virtual void GiveRewards();
    std::int32_t CalculateRewardAmount(std::int32_t index);
    virtual void UpdateLevel();
    virtual void ShowAds(std::int32_t id);

    // The played level's record (an empty one when the level number is not in Levels).
    const Level_Data& record() const;
    // Whether the level's end sequence has begun; later evaluations then change nothing.
    bool levelDecided() const { return decided_ != Outcome::Open; }

  protected:
    enum class Outcome { Open, Won, Lost };

    // Where the controller variants differ from the mission controller.
    // Level start, right after the save record is made sure of (the variants initialise
    // their level here).
    virtual void initializeLevelHook() {}
    // Whether level start and end log usage events.
    virtual bool logsUsageEvents() const { return true; }
    // Whether a loss pays its coins (GiveRewards).
    virtual bool paysOnLoss() const { return true; }
    // The end of a level, after the evaluation decided it.
    virtual dusk::Sequence OnLevelStatus();
    // The scene has an object named "SFXController"; a problem is added when not.
    void checkEffectsParent(std::vector<std::string>& problems) const;
    // "DeactivatePlayer": hides the controlled character.
    void deactivatePlayerControl(std::int32_t index) { DeactivatePlayer(index, true); }

    Outcome decided_ = Outcome::Open;

  private:
    void tellLevelEnded(std::int32_t reasonIndex);
    dusk::Sequence waitmissionstatement();
};

// Text element at `path` (child indexes from 0) under `panel`, or nullptr.
dusk::Text* textAt(dusk::GameObject* panel, std::initializer_list<int> path);
// Writes `value` into that text element, when there is one.
void putText(dusk::GameObject* panel, std::initializer_list<int> path, const std::string& value);
// Minutes and seconds as "MM:SS", each at least two digits.
std::string formatClock(std::int32_t minutes, std::int32_t seconds);

}  // namespace duskline
