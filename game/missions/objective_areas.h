// Objective areas: trigger volumes that, when the player walks in, hide the player's rig
// and play a short scripted scene on a cutscene rig (a staged character and its camera),
// then bring the rig back and report one objective to the game state. The area's object
// name picks the scene ("Obj2_4" is part 2 of level 4). `checker` knows ten scenes, plays
// fire, blast and camera effects and removes the area's minimap marker when it reports;
// `LevelObj` knows seven plainer ones and reports only those of level 1.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/sequence.h"
#include "engine/render/render_components.h"
#include "engine/ui/graphic.h"
#include "game/level/level_records.h"

namespace duskline {

// What both area behaviours share: the rig fields, the scripted scenes and their helpers.
// The scenes are written once; where `checker` and `LevelObj` differ, the scene asks
// `full_` (true for `checker`).
class ObjectiveArea : public dusk::Behaviour {
  public:
    ObjectRef player;       // the player rig, hidden while a scene plays
    ObjectRef player_cam1;  // cutscene rig: child 0 the staged character, child 1 its camera
    ObjectRef player_cam2;
    ObjectRef sounds;  // child 0 carries the sound of the third scene of level 1
    dusk::Ref<dusk::Image> Fill_bar;
    // Effects; only `checker` has them in its scene data and plays them.
    ObjectRef fire;   // fire, shown during some scenes
    ObjectRef blast;  // the explosion of the last scene of level 4

    void onTriggerEnter(dusk::Collider& other) override;

    // Reports the objective (see the two classes).
    virtual void complete() = 0;

    // Fills `Fill_bar` by 0.03 every 0.1 s until it is full.
    dusk::Sequence barfill();

    // The scripted scenes, after their level and part.
    dusk::Sequence lvl1_part1();
    dusk::Sequence lvl1_part2();
    dusk::Sequence lvl1_part3();
    dusk::Sequence lvl2_part1();
    dusk::Sequence lvl2_part2();
    dusk::Sequence lvl3_part1();
    dusk::Sequence lvl4_part2();
    dusk::Sequence lvl4_part3();
    dusk::Sequence lvl5_part1();
    dusk::Sequence lvl5_part3();

    // Which scene an area of this name plays, by table order; nullptr when none.
    using Scene = dusk::Sequence (ObjectiveArea::*)();
    Scene sceneFor(std::string_view areaName) const;
    // The area's trigger has fired and its scene has begun (it never re-arms).
    bool fired() const { return fired_; }

  protected:
    explicit ObjectiveArea(bool full) : full_(full) {}
    void rigFields(dusk::FieldVisitor& v);

    // Sets trigger `name` on the state machine of child `child` of `rig`.
    static void cue(const ObjectRef& rig, std::size_t child, const char* name);
    // First step of every scene: the player rig goes, the first cutscene rig comes.
    void beginScene();
    // Last step: `rig` goes, the player rig comes back, and the objective is reported when
    // `report` holds.
    void endScene(const ObjectRef& rig, bool report);

    const bool full_;

  private:
    bool fired_ = false;
};

class checker : public ObjectiveArea {
    DUSK_BEHAVIOUR(checker)
  public:
    checker() : ObjectiveArea(true) {}
    checker(const checker&) = default;

    void fields(dusk::FieldVisitor& v) override;
    // Hides the minimap marker of the area, then reports one objective done.
    void complete() override;
    // Narrows `cam` by 0.2 degrees every 0.01 s while its field of view is above `num`.
    dusk::Sequence cameraview(float num, dusk::Camera* cam);
};

class LevelObj : public ObjectiveArea {
    DUSK_BEHAVIOUR(LevelObj)
  public:
    LevelObj() : ObjectiveArea(false) {}
    LevelObj(const LevelObj&) = default;

    void fields(dusk::FieldVisitor& v) override {
        rigFields(v);
        v("Fill_bar", Fill_bar);
    }
    void complete() override;
};

// The scene of "Obj3_5" ends on the second cutscene rig with the player rig hidden and
// reports nothing. Put beside its `checker`, this hands the level back: once that scene has
// ended it holds the shot for `hold` seconds, then hides the rig, shows the player rig and
// reports the area through the checker (marker hidden, one objective done), so the level
// can be won.
class AreaHandBack : public dusk::Behaviour {
    DUSK_BEHAVIOUR(AreaHandBack)
  public:
    float hold = 3.0f;  // scaled seconds on the second rig

    void fields(dusk::FieldVisitor& v) override { v("hold", hold); }
    void validate(std::vector<std::string>& problems) const override;
    void update() override;

  private:
    dusk::Sequence handBack(checker& area);
    bool begun_ = false;
};

}  // namespace duskline
