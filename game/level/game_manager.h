// The game state: the one object that outlives scene changes. The menus write the player's
// choices into it, the play scene's controller reads them at level start, and objective and
// loss reports travel through it to the controller of the active scene.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace dusk {
class Context;
}

namespace duskline {

class LevelController;
class TeamBattleHooks;

inline constexpr const char* kStatusLost = "Loose";
inline constexpr const char* kAlertNormal = "normal";
inline constexpr const char* kAlertAttacking = "attacking";
inline constexpr const char* kControllerTag = "GameController";

class GameManager {
  public:
    // The single instance, made with the initial values on first use.
    static GameManager& Instance();
    // Tests only: forget the instance, so the next Instance() starts a fresh run.
    static void ResetForTests();
    // The runtime the game plays in, through its context: the game's reports, the active
    // scene's name, the persistent singletons and the save file's folder go by it. Each
    // runtime made after registerComponents() while none is bound is bound by the game's
    // installer (PlayIn) and unbound when it goes; nullptr while there is none.
    static dusk::Context* PlayContext();
    static void PlayIn(dusk::Context& context);

    bool Initialized = false;        // save record made and loaded in this run
    std::int32_t CurrentLevel = 1;   // level to play, from 1
    std::int32_t CurrentPlayer = 1;  // chosen character, from 1
    std::string GameStatus;          // empty while running, "Loose" once lost
    std::int32_t Objectives = 0;     // objectives still to complete
    std::int32_t SessionStatus = 0;  // 1 once play was started from the menus
    bool SessionAd = false;
    std::int32_t EnvironmentNumber = 0;
    std::int32_t GameStatusOn = 0;  // 1 while play is halted
    std::int32_t Gun1 = 1;          // gun index + 1 of each weapon slot
    std::int32_t Gun2 = 3;
    bool reloading = false;
    std::string StateOfGame = kAlertNormal;
    bool Foodtrigger = false;
    std::int32_t Mode = 2;  // 1 team battles, 2 story missions
    std::vector<std::int32_t> WeaponsTexture = std::vector<std::int32_t>(8, 0);
    bool levelend = false;
    std::int32_t pvpCounter = 0;  // kill target of a team battle

    // Report: one objective of the current level is done.
    void TaskComplete();
    // A fresh save record read from the save file; the game counts as initialised.
    void InitializeGame();
    // Report: the current level is lost; `reasonIndex` picks the loss reason shown.
    void GameLoose(std::int32_t reasonIndex);
    // Forwarded to the team-battle controller, whatever the scene; nothing without one.
    void SwitchPlayer(std::int32_t index, bool active);
    void PauseTimer();
    void ResumeTimer();
    void UpdateInventory() {}

    // The level controller of the active scene: the component on the object tagged
    // "GameController" that implements the level-controller interface, or nullptr. Looked up
    // once per scene and kept while that object lives and keeps its tag.
    static LevelController* controller();
    // The same controller when it is a team-battle one, or nullptr.
    static TeamBattleHooks* teamBattleController();

  private:
    GameManager() = default;
};

}  // namespace duskline
