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
#include "game/modes/ranked_controller.h"

namespace duskline {

class GameController : public RankedLevelController, public TeamBattleHooks {
    DUSK_BEHAVIOUR(GameController)
  public:
    GameController() {
        NextScene = Scenes::BoxP5;
        PlayableLevels = 100;
        GameWinDelay = 1.0f;
        GameLooseDelay = 1.0f;
    }

    // --- scene data, then run time (with the shared ones of RankedLevelController) ---
    ObjectRef menu;  // shown after a win
    ObjectRef next;  // shown after a win
    bool voicescheck1 = false, voicescheck2 = false, voicescheck3 = false, voicescheck4 = false;
    bool stopUpdate = false;

    void fields(dusk::FieldVisitor& v) override;
    void validate(std::vector<std::string>& problems) const override;
    void declareMessages(dusk::MessageTable& t) override;
    void awake() override;
    void start() override;
    void update() override;

    // --- reports and hooks (the level-controller interface) ---
    void OnLevelCheck(int reasonIndex) override;
    void onFinish() override;
    void countTeamKill(bool enemyDied) override { ++(enemyDied ? Playerkills : EnemyKills); }

    // --- controls ---
    void ShowInstruction() override;
    void PauseGamewithoutstatus();
    void RetryLevel() override;
    void destroyallplayers();

    // --- steps ---
    void ActivateLevel();
    void ShowAds(std::int32_t id);
    void distributemyteamkills(bool x);
    void calculateRankOnLose();
    void calculateRankOnWin();
    void calculateRemaiingRankOnWin(std::int32_t next);
    void UpdateLevel();
    dusk::Sequence fillbar(float total_num, float step, std::int32_t next) override;
    void promote(std::int32_t next) override;

    // The voice child played at battle start, or -1 before it.
    int startVoice() const { return startVoice_; }
    bool endStarted() const { return endStarted_; }

  private:
    dusk::Sequence endSequence();
    void playVoice(int child);
    void logPanel(const char* name, dusk::GameObject* panel) const;
    void pauseGameControl(std::int32_t) { PauseGame(); }
    void showScores();

    int startVoice_ = -1;
    bool endStarted_ = false;
    // The scores the HUD boxes show (-1: not written yet): a box is written when its score
    // changes, not every frame.
    std::int32_t shownEnemyKills_ = -1, shownPlayerkills_ = -1;
};

}  // namespace duskline
