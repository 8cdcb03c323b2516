// The team-battle controller as the level framework reaches it: the game state forwards
// objective and loss reports and timer requests to it, and the enemy AI's hooks count kills
// into it. The team-battle mode's controller implements this on its behaviour, so the game
// state finds it on the object tagged "GameController" like any other component.
#pragma once

namespace duskline {

class TeamBattleHooks {
  public:
    virtual ~TeamBattleHooks() = default;

    // Evaluate the battle after a report; then mark play as halted.
    virtual void OnLevelCheck(int reasonIndex) = 0;
    virtual void onFinish() = 0;
    virtual void SwitchPlayer(int index, bool active) = 0;
    // Sets the controller's `TimerPaused`.
    virtual void setTimerPaused(bool paused) = 0;
    // Kill hook: the player killed an enemy soldier (`Mykills` + 1).
    virtual void countPlayerKill() = 0;
    // Removal hook: a dead enemy (`Playerkills` + 1) or a dead ally (`EnemyKills` + 1).
    virtual void countTeamKill(bool enemyDied) = 0;
};

}  // namespace duskline
