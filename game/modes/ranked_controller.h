// What the team-battle and the night-survival controllers share on top of every level
// controller: the two sides' scores and their HUD boxes, the announcer's voice set, the
// rank power with its animated bar, and the controls that are the same in both.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

#include "engine/core/sequence.h"
#include "game/level/level_controller.h"

namespace dusk {
class Image;
}

namespace duskline {

class RankedLevelController : public LevelControllerBase {
  public:
    // What a rank bar needs: the slot of its image and whether the new power is stored.
    struct RankBar {
        const PanelSlot& bar;
        bool storesPower;
    };

    // --- scene data, then run time (with the shared ones of LevelControllerBase) ---
    ObjectRef team1, team2;        // the soldier groups, hidden when the level ends
    std::int32_t EnemyKills = 0;   // the enemy side's score
    std::int32_t Playerkills = 0;  // the player's side's score
    ObjectRef Ekill, Pkill;        // score boxes; child 0 carries the text
    ObjectRef Ending;
    ObjectRef kills;   // the in-level kill display
    ObjectRef voices;  // child i carries announcer line i
    float CurrentPowerValue = 0.0f;
    float CurrentPowerValueLimit = 0.0f;
    float RemainingPowervalue = 0.0f;

    // --- controls ---
    void PauseGame();
    void NextLevel() override;
    void MainMenu() override;

    // Runs the rank bar to `total_num`; `next` 1 or 2: the rank went up on the way.
    virtual dusk::Sequence fillbar(float total_num, float step, std::int32_t next) = 0;

    // A win that reaches the rank's limit stores power 0 at once, but the rank itself goes
    // up only when the bar has filled, ten seconds or so later, and the result panel's
    // buttons come sooner. A scene left (by a button, any other scene load or the game
    // quitting) while that bar still fills would lose the promotion, so the controller
    // finishes it on its way out: the rank goes up and the leftover power is stored, as the
    // bar's end would have done.
    void onDestroy() override;

  protected:
    // The two sides' objects and score boxes, for the controller's own fields().
    void sideFields(dusk::FieldVisitor& v);
    // The bar's fill for a power value; an undefined limit shows an empty bar.
    float barFill(float power) const;
    // Opens the next rank or level: the save record's `counter` goes up when the level
    // played is the highest open one, and the level played follows it.
    void raiseRank(std::int32_t SaveData::*counter);
    // Plays announcer line `child` of the voice set, when it has one.
    void playVoiceLine(std::size_t child);

    // A win's power `gain` on the bar: when it fits below the limit, the bar runs to the
    // new power (next 0); when it reaches the limit, to the limit (next 1) and what is
    // left over waits in RemainingPowervalue for the next rank. A stored power is held to
    // 32 bits; reaching the limit stores 0.
    void raisePower(const RankBar& rank, float gain);
    // After a promotion: the power left over runs on the new rank's bar from the power
    // held, when it fits below the limit.
    void raiseRemainingPower(const RankBar& rank);
    // The steps of a bar that has filled with a promotion (`next` 1 or 2): the rank goes
    // up and what is left over runs on the new rank's bar.
    virtual void promote(std::int32_t next) = 0;
    // Runs the bar to `total` (step 0.01); `next` as fillbar's. Noted, so that a promotion
    // the bar still waits for is not lost when the scene goes first. While the controller
    // is leaving nothing runs: only what the bar's end stores is stored.
    void runBar(float total, std::int32_t next);
    // Fills the bar by `step` every 0.1 s of real time (it goes on while paused) until it
    // shows `total` at two decimals, then calls `arrived` with the bar. The bar is looked
    // up after each wait, as the panel may have gone with its scene; without one it has
    // arrived (`arrived` gets nullptr). A bar past `total` is an error and ends it.
    dusk::Sequence fillRankBar(const PanelSlot& bar, float total, float step,
                               std::function<void(const dusk::Image*)> arrived);

  private:
    std::int32_t pendingNext_ = 0;  // the bar under way promotes at its end (1 or 2)
    bool leaving_ = false;          // the scene goes: no bar runs any more
};

}  // namespace duskline
