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
#include "game/modes/ranked_controller.h"

namespace duskline {

class GameControllerSurvival : public RankedLevelController {
    DUSK_BEHAVIOUR(GameControllerSurvival)
  public:
    GameControllerSurvival() { PlayableLevels = 6; }

    // --- scene data (with the shared ones of RankedLevelController; voices: child 8 the
    // victory line, child 9 the defeat line) ---
    ObjectRef Timer;       // the countdown box, hidden at the end
    ObjectRef Food;        // template of one food pick-up, tagged "Food"
    ObjectRef Foodpoints;  // children 0 to 14 are the food points

    // --- run time ---
    float FullLevelTime = 0.0f;  // the countdown's full length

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

    // --- operations bound to controls ---
    void ShowInstruction() override;
    void PauseGamewithoutstatus();
    void RetryLevel() override;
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
    void UpdateLevel();
    dusk::Sequence fillbar(float total_num, float step, std::int32_t next) override;
    void promote(std::int32_t next) override;

  private:
    bool ending_ = false;  // the end sequence has begun: the night is paid once
    dusk::Sequence endSequence();
    // The result panel's figures: kill coins, win coins, kills and both story counters.
    void showResult(const ObjectRef& panel, std::int64_t killCoins, std::int64_t winCoins);
    const Level_Data* record() const;
};

void registerSurvivalComponents();

}  // namespace duskline
