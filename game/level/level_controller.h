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
#include "game/frontend/save_data.h"
#include "game/level/level_records.h"
#include "game/level/scenes.h"

namespace duskline {

// A child of a level panel that a controller writes into, found by its child path. A
// controller names its slots once; validate() checks the same table the code writes
// through, so the two can not drift apart.
struct PanelSlot {
    const char* field;  // the panel as designers set it: "Game_Elements.LevelFailed"
    ObjectRef Game_Dialogues::*panel;
    std::initializer_list<int> path;
    bool text;          // must carry a text element (else any object does)
    const char* shows;  // what it shows, for the message
};

// The slot's object in these panels, or nullptr.
dusk::GameObject* slotObject(const Game_Dialogues& panels, const PanelSlot& slot);
// Its text element, or nullptr.
dusk::Text* slotText(const Game_Dialogues& panels, const PanelSlot& slot);
// One problem for each slot whose panel is not set or has nothing fit at the path:
// "Game_Elements.LevelFailed: no text element at path 0/1/0 (it shows kills x 10)".
void checkSlots(const Game_Dialogues& panels, std::span<const PanelSlot* const> slots,
                std::vector<std::string>& problems);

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
    Scenes PreviousScene = Scenes::MainMenu;  // loaded by MainMenu()
    std::vector<Player_Attributes> Players;
    Game_Dialogues Game_Elements;
    dusk::Ref<dusk::Slider> Normal_sensitive;
    dusk::Ref<dusk::Slider> Scope_sensitive;
    SFX_Objects SFX_Elements;

    // --- run time ---
    std::int32_t Mykills = 0;  // enemies the player killed in this level
    ObjectRef PlayerMain;
    ObjectRef AudioSource_Parent;
    ObjectRef FX_AudioSource;

    void countPlayerKill() override { ++Mykills; }
    void countTeamKill(bool) override {}

  protected:
    // The shared scene data, for the controller's own fields().
    void sharedFields(dusk::FieldVisitor& v);
    // Time scale 0 and all audio paused; `haltStatus` also sets `GameStatusOn` to 1.
    void haltPlay(bool haltStatus);
    // Time scale 1, audio running, `GameStatusOn` 0.
    void resumePlay();
    // An audio source object named `name` under "SFXController" (the scene root without).
    void createEffectsSource(const std::string& name);
    // Shows loss reason `reasonIndex` of `states` in the failure panel; an index outside the
    // list is logged ("Game over reason for index ... does not exist !").
    void showLossReason(const std::vector<GameOver>& states, std::int32_t reasonIndex);
    // Switches off the level's background music.
    void stopMusic();
    // Shows the root of level `levelNumber` (from 1) of `levels` and destroys the roots and
    // primary spawn points of all the others.
    void keepOnlyLevel(const std::vector<Level_Data>& levels, std::int32_t levelNumber);
    // Opens the next level: when `levelNumber` is the highest open one (the save record's
    // `counter`), the counter goes up by one and the save file is written. A counter at the
    // 32-bit limit (a file can hold it) stays there. True when it went up.
    bool raiseProgress(std::int32_t SaveData::*counter, std::int32_t levelNumber);
};

}  // namespace duskline
