// Scene helpers of the story levels: the HUD while a cutscene plays, a panel that confirms
// itself when nobody answers it, the placement of shared objects for the level played, and
// the minimap's camera over the player.
#pragma once

#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/ui/button.h"
#include "engine/ui/graphic.h"
#include "game/level/level_records.h"

namespace duskline {

// While a cutscene rig shows and the player rig is hidden, hides `hideDuring` (the play
// controls) and, once one of `bars` fills, shows `showDuring` (the progress bar); each
// cutscene starts its bars empty.
class CutsceneHud : public dusk::Behaviour {
    DUSK_BEHAVIOUR(CutsceneHud)
  public:
    ObjectRef player;
    std::vector<ObjectRef> rigs;
    std::vector<ObjectRef> showDuring;
    std::vector<ObjectRef> hideDuring;
    std::vector<dusk::Ref<dusk::Image>> bars;

    void fields(dusk::FieldVisitor& v) override;
    void start() override { apply(false); }
    void update() override;
    bool inCutscene() const { return inCutscene_; }

  private:
    void apply(bool cutscene);
    bool inCutscene_ = false;
};

// Presses `button` once its object has shown for `seconds` of real time unanswered, so a
// statement that pauses the game can not hold an idle player for ever.
class PanelTimeout : public dusk::Behaviour {
    DUSK_BEHAVIOUR(PanelTimeout)
  public:
    dusk::Ref<dusk::Button> button;
    float seconds = 12.0f;

    void fields(dusk::FieldVisitor& v) override {
        v("button", button);
        v("seconds", seconds);
    }
    void onEnable() override { shownAt_ = -1.0; }
    void update() override;

  private:
    double shownAt_ = -1.0;
};

// On a level's root: when the level is shown, moves shared objects of the scene (the food
// points, say) to this level's placements.
class LevelPlacement : public dusk::Behaviour {
    DUSK_BEHAVIOUR(LevelPlacement)
  public:
    std::vector<ItemSpawner> Items;

    void fields(dusk::FieldVisitor& v) override { v("Items", Items); }
    void awake() override;
};

// Keeps its object (the minimap's camera) `height` metres straight above the player's
// body, north up, whichever character is played.
class MinimapFollow : public dusk::Behaviour {
    DUSK_BEHAVIOUR(MinimapFollow)
  public:
    float height = 70.0f;

    void fields(dusk::FieldVisitor& v) override { v("height", height); }
    void lateUpdate() override;
};

}  // namespace duskline
