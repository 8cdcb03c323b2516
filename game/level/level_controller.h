// The seam between the level framework and the game modes. Every level controller (story
// missions, team battles, survival, the variants) implements LevelController; the game state
// and the AI hooks talk to that interface only. What the mission and battle controllers
// share (characters, panels, sounds, pause and resume, the sensitivity sliders) lives in
// LevelControllerBase, once.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/ui/slider.h"
#include "game/level/level_records.h"
#include "game/level/scenes.h"
#include "game/progress/save_data.h"

namespace duskline {

// What the object of a panel slot must carry (Object: anything).
enum class SlotHolds { Object, Text, Image };

// A child of a level panel that a controller writes into, found by its child path. A
// controller names its slots once; validate() checks the same table the code writes
// through, so the two can not drift apart.
struct PanelSlot {
    const char* field;  // the panel as designers set it: "Game_Elements.LevelFailed"
    ObjectRef Game_Dialogues::*panel;
    std::initializer_list<int> path;
    SlotHolds holds;
    const char* shows;  // what it shows, for the message
};

// The slot's object in these panels, or nullptr.
dusk::GameObject* slotObject(const Game_Dialogues& panels, const PanelSlot& slot);
// Its text element, or nullptr.
dusk::Text* slotText(const Game_Dialogues& panels, const PanelSlot& slot);
// Its image, or nullptr.
dusk::Image* slotImage(const Game_Dialogues& panels, const PanelSlot& slot);
// Writes `value` into the slot's text element, when there is one.
void putText(const Game_Dialogues& panels, const PanelSlot& slot, const std::string& value);
// One problem for each slot whose panel is not set or has nothing fit at the path:
// "Game_Elements.LevelFailed: no text element at path 0/1/0 (it shows kills x 10)".
void checkSlots(const Game_Dialogues& panels, std::span<const PanelSlot* const> slots,
                std::vector<std::string>& problems);
// The same check for one panel that is not one of the dialogues (`field` names it).
void checkSlot(const char* field, const dusk::GameObject* panel, std::initializer_list<int> path,
               SlotHolds holds, const char* shows, std::vector<std::string>& problems);

class LevelController {
  public:
    virtual ~LevelController() = default;

    // Evaluate the level after a change of objectives or status (`reasonIndex` picks the
    // loss reason shown).
    virtual void OnLevelCheck(std::int32_t reasonIndex) = 0;
    // Mark play as halted.
    virtual void onFinish() = 0;
    virtual void SwitchPlayer(std::int32_t index, bool active) = 0;
    // The controller's `TimerPaused`.
    virtual void setTimerPaused(bool paused) = 0;
    // Kill hook: the player killed an enemy soldier (`Mykills` + 1).
    virtual void countPlayerKill() = 0;
    // Removal hook: a dead enemy or a dead ally was taken away (team scores).
    virtual void countTeamKill(bool enemyDied) = 0;
};

// Marks the team-battle controllers: the game state's timer and character requests
// (`PauseTimer`, `ResumeTimer`, `SwitchPlayer`) go to these only, whatever the scene.
// Virtual, as in LevelControllerBase, so a battle controller on the shared base still has
// one interface for the game state to find.
class TeamBattleHooks : public virtual LevelController {};

// Fields and operations the mission and team-battle controllers have in common.
class LevelControllerBase : public dusk::Behaviour, public virtual LevelController {
  public:
    // --- scene data ---
    Scenes PreviousScene = Scenes::MainMenu;   // loaded by MainMenu()
    Scenes NextScene = Scenes::NightSurvival;  // loaded by NextLevel()
    std::vector<Player_Attributes> Players;
    Game_Dialogues Game_Elements;
    dusk::Ref<dusk::Slider> Normal_sensitive;
    dusk::Ref<dusk::Slider> Scope_sensitive;
    SFX_Objects SFX_Elements;
    std::int32_t PlayableLevels = 5;  // number of the scene's last level
    std::vector<Level_Data> Levels;   // level n is entry n - 1
    bool ReasonBased = false;         // a loss shows its reason
    std::vector<GameOver> States;     // loss reasons by index
    float GameWinDelay = 0.0f;
    float GameLooseDelay = 0.0f;
    std::int32_t SequenceID = 0;

    // --- run time ---
    std::int32_t Mykills = 0;  // enemies the player killed in this level
    ObjectRef PlayerMain;
    ObjectRef AudioSource_Parent;
    ObjectRef FX_AudioSource;
    std::int32_t minutes = 0;
    std::int32_t seconds = 0;
    std::string time;
    std::int32_t currentLevel = 0;
    std::int32_t currentPlayer = 0;
    std::int32_t FinishCount = 0;  // instructions shown = index of the next objective
    bool isTimerEnabled = false;
    bool TimerPaused = false;
    std::int32_t ObjectivesLeft = 0;
    float LevelTime = 0.0f;  // seconds left

    void countPlayerKill() override { ++Mykills; }
    void countTeamKill(bool) override {}
    void setTimerPaused(bool paused) override { TimerPaused = paused; }

    // Makes character `PlayerIndex` the controlled one (the one before is hidden when
    // `isActive`); an index outside the list is logged and changes nothing.
    void SwitchPlayer(std::int32_t PlayerIndex, bool isActive) override;
    // The controlled character's controls (the mission controller shows its object).
    virtual void SwitchControls() {}
    // Shows character `PlayerIndex` and makes it the main one.
    void ActivatePlayer(std::int32_t PlayerIndex);
    // Shows loss reason `reasonIndex` of `States` in the failure panel; an index outside
    // the list is logged ("Game over reason for index ... does not exist !").
    void SetGameOverReason(std::int32_t reasonIndex);
    // Switches off the level's background music.
    void DisableAudio();

    // --- controls every level has ---
    virtual void ResumeGame() { resumePlay(); }  // play goes on where it was paused
    virtual void RetryLevel() = 0;
    virtual void NextLevel() = 0;
    virtual void MainMenu() = 0;
    virtual void ShowInstruction() = 0;
    // Reports the current objective as done.
    void complete();
    // Store the slider's sensitivity and hand it to the first character's look rotator.
    void normalsensitivity();
    void scopesensitivitycall();

  protected:
    enum class Sliders { With, Without };
    // Controls a level may answer besides the ones every level answers.
    enum Controls : unsigned {
        kComplete = 1,    // "complete"
        kSliders = 2,     // "normalsensitivity", "scopesensitivitycall"
        kCharacters = 4,  // "SwitchPlayer" with the character's index
    };
    // Declares the controls every level answers ("ResumeGame", "RetryLevel", "NextLevel",
    // "MainMenu", "ShowInstruction") and the `extra` ones.
    void declareLevelControls(dusk::MessageTable& t, unsigned extra);
    // "SwitchPlayer": a control passes one whole number, the character made the controlled one.
    void switchPlayerControl(std::int32_t index) { SwitchPlayer(index, true); }
    // The shared scene data, for the controller's own fields(): the scenes, characters,
    // panels, sound objects, (the sensitivity sliders) and the level records.
    void sharedFields(dusk::FieldVisitor& v, Sliders sliders = Sliders::With);
    // Puts the stored sensitivities on the sliders.
    void restoreSliders();
    // Loads the active scene again.
    void reloadScene();
    // Adds `amount` to the saved coins (held to 32 bits) and writes the save file.
    void payCoins(std::int64_t amount);
    // Logs a usage event `name` with `value`, when the usage service runs.
    void logUsage(const std::string& name, const char* value);
    // The holder of the first character's look rotator, or nullptr.
    dusk::GameObject* lookRotatorHolder() const;
    // Time scale 0 and all audio paused; `haltStatus` also sets `GameStatusOn` to 1.
    void haltPlay(bool haltStatus);
    // Time scale 1, audio running, `GameStatusOn` 0.
    void resumePlay();
    // An audio source object named `name` under "SFXController" (the scene root without).
    void createEffectsSource(const std::string& name);
    // Shows the root of level `levelNumber` (from 1) of `levels` and destroys the roots and
    // primary spawn points of all the others.
    void keepOnlyLevel(const std::vector<Level_Data>& levels, std::int32_t levelNumber);
    // Opens the next level: when `levelNumber` is the highest open one (the save record's
    // `counter`), the counter goes up by one and the save file is written. A counter at the
    // 32-bit limit (a file can hold it) stays there. True when it went up.
    bool raiseProgress(std::int32_t SaveData::*counter, std::int32_t levelNumber);
};

}  // namespace duskline
