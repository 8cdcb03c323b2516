// Objective areas and their scripted scenes.
#include "game/missions/objective_areas.h"

#include <string>

#include "engine/animation/animator.h"
#include "engine/audio/audio_source.h"
#include "engine/core/game_object.h"
#include "engine/physics/colliders.h"
#include "game/level/game_manager.h"
#include "game/player/scene_scripts.h"

namespace duskline {
namespace {

// Runs the staged scenes of the mission areas from trigger to objective report. When the player
// enters a trigger box, the object's name is looked up in a table of member-function pointers and
// the matching coroutine starts: it swaps the player rig for a cutscene rig, cues animations
// between timed waits and swaps back. The scenes are shared by both area classes and branch on
// full_ where these differ; reports go through complete(). One scene ends without swapping back,
// so AreaHandBack polls the rigs for that state, then restores the player and reports.
void show(const ObjectRef& o, bool on) {
    if (dusk::GameObject* g = o.get()) g->setActive(on);
}

// Area names in table order, with their scenes; "Obj1_5" and "Obj2_5" share one.
struct SceneRow {
    // Compared with the whole object name, so an area with a changed or suffixed name plays
    // nothing.
    const char* name;
    ObjectiveArea::Scene scene;
    // False for the scenes that only checker plays; on a LevelObj such a name yields no scene and
    // the area stays inert.
    bool inLevelObj;
};
const SceneRow kScenes[] = {
    {"Obj1_1", &ObjectiveArea::lvl1_part1, true},  {"Obj2_1", &ObjectiveArea::lvl1_part2, true},
    {"Obj3_1", &ObjectiveArea::lvl1_part3, true},  {"Obj1_2", &ObjectiveArea::lvl2_part1, true},
    {"Obj2_2", &ObjectiveArea::lvl2_part2, true},  {"Obj1_3", &ObjectiveArea::lvl3_part1, true},
    {"Obj2_4", &ObjectiveArea::lvl4_part2, true},  {"Obj3_4", &ObjectiveArea::lvl4_part3, false},
    {"Obj1_5", &ObjectiveArea::lvl5_part1, false}, {"Obj2_5", &ObjectiveArea::lvl5_part1, false},
    {"Obj3_5", &ObjectiveArea::lvl5_part3, false},
};

}  // namespace

void ObjectiveArea::rigFields(dusk::FieldVisitor& v) {
    v("player", player);
    v("player_cam1", player_cam1);
    v("player_cam2", player_cam2);
    v("sounds", sounds);
}

void checker::fields(dusk::FieldVisitor& v) {
    rigFields(v);
    v("fire", fire);
    v("blast", blast);
    v("Fill_bar", Fill_bar);
}

// The first row with the name decides. "Obj3_4" gives lvl4_part3 on a checker but nullptr on a
// LevelObj, where full_ and the row's inLevelObj are both false.
ObjectiveArea::Scene ObjectiveArea::sceneFor(std::string_view areaName) const {
    for (const SceneRow& row : kScenes)
        if (areaName == row.name) return (full_ || row.inLevelObj) ? row.scene : nullptr;
    return nullptr;
}

void ObjectiveArea::onTriggerEnter(dusk::Collider& other) {
    if (fired_) return;
    Scene scene = sceneFor(object().name);
    // Both refusals leave the box and fired_ alone, so another character walking through does not
    // use the area up.
    if (!scene || other.object().tag != "Player") return;
    // Switched off before the scene starts, so the area reports once whatever comes in.
    if (auto* box = object().getComponent<dusk::BoxCollider>()) box->setEnabled(false);
    // This guard also covers an object without a BoxCollider, and AreaHandBack reads it through
    // fired().
    fired_ = true;
    startSequence((this->*scene)());
}

// An unset rig, a null child or a child without an Animator is skipped silently, so the scene
// keeps its timing and still gives the player rig back.
void ObjectiveArea::cue(const ObjectRef& rig, std::size_t child, const char* name) {
    dusk::GameObject* r = rig.get();
    dusk::GameObject* c = r ? r->child(child) : nullptr;
    if (auto* anim = c ? c->getComponent<dusk::Animator>() : nullptr) anim->setTrigger(name);
}

void ObjectiveArea::beginScene() {
    show(player, false);
    show(player_cam1, true);
}

void ObjectiveArea::endScene(const ObjectRef& rig, bool report) {
    show(rig, false);
    show(player, true);
    if (report) complete();
}

dusk::Sequence ObjectiveArea::barfill() {
    dusk::Image* bar = Fill_bar.get();
    if (!bar) co_return;
    do {
        // From an empty bar this takes 34 steps, as 33 steps reach only 0.99: about 3.4 s, which
        // fits in the 5 s the scenes wait after starting it.
        bar->setFillAmount(bar->fillAmount() + 0.03f);
        co_await dusk::waitSeconds(0.1);
    } while (bar->fillAmount() < 1.0f);
}

dusk::Sequence checker::cameraview(float num, dusk::Camera* cam) {
    if (!cam) co_return;
    dusk::Ref<dusk::Camera> held(cam);  // the rig may be destroyed with the level
    // The test follows the step, so a camera already at or below `num` still narrows once by 0.2.
    do {
        held->fieldOfView -= 0.2f;
        co_await dusk::waitSeconds(0.01);
    } while (held && held->fieldOfView > num);
}

void checker::complete() {
    for (auto* marker : object().getComponentsInChildren<dusk::MinimapMarker>(true)) marker->hide();
    GameManager::Instance().TaskComplete();
}

void LevelObj::complete() {
    GameManager::Instance().TaskComplete();
}

// ---------------------------------------------------------------- the scenes

dusk::Sequence ObjectiveArea::lvl1_part1() {
    beginScene();
    cue(player_cam1, 0, "walking");
    co_await dusk::waitSeconds(5.0);
    show(player_cam1, false);
    show(player_cam2, true);
    cue(player_cam2, 0, "typing");
    co_await dusk::waitSeconds(0.5);
    // Started beside the scene and not awaited; awaiting it would add the fill time to the 5 s
    // below.
    startSequence(barfill());
    co_await dusk::waitSeconds(5.0);
    // Must name the rig on screen at the end. With player_cam1 here the second rig would stay
    // active beside the player's.
    endScene(player_cam2, true);
}

dusk::Sequence ObjectiveArea::lvl1_part2() {
    beginScene();
    cue(player_cam1, 0, "walking");
    co_await dusk::waitSeconds(2.0);
    cue(player_cam1, 0, "idle");
    // For checker the scene lasts 2 + 1 + 5 = 8 s and shows the fire; for LevelObj it lasts 2 + 5
    // = 7 s.
    if (full_) {
        co_await dusk::waitSeconds(1.0);
        show(fire, true);
    }
    co_await dusk::waitSeconds(5.0);
    endScene(player_cam1, true);
}

dusk::Sequence ObjectiveArea::lvl1_part3() {
    beginScene();
    cue(player_cam1, 0, "lookback");
    co_await dusk::waitSeconds(3.5);
    cue(player_cam1, 0, "lowtyping");
    dusk::GameObject* s = sounds.get();
    dusk::GameObject* first = s ? s->child(0) : nullptr;
    if (auto* source = first ? first->getComponent<dusk::AudioSource>() : nullptr) source->play();
    co_await dusk::waitSeconds(0.5);
    startSequence(barfill());
    co_await dusk::waitSeconds(5.0);
    endScene(player_cam1, true);
}

dusk::Sequence ObjectiveArea::lvl2_part1() {
    beginScene();
    cue(player_cam1, 0, "stopwalk");
    co_await dusk::waitSeconds(8.0);
    // A LevelObj gets the player rig back here but reports nothing, since its full_ is false.
    endScene(player_cam1, full_);
}

dusk::Sequence ObjectiveArea::lvl2_part2() {
    // The second area of level 2 plays the same scene as the first on its own rig.
    return lvl2_part1();
}

dusk::Sequence ObjectiveArea::lvl3_part1() {
    beginScene();
    cue(player_cam1, 0, "stopwalk1");
    co_await dusk::waitSeconds(8.0);
    endScene(player_cam1, full_);
}

dusk::Sequence ObjectiveArea::lvl4_part2() {
    beginScene();
    cue(player_cam1, 0, "running");
    // The waits add up to 0.3 + 6 + 2 = 8.3 s for checker and 1 + 6 + 3 = 10 s for LevelObj.
    co_await dusk::waitSeconds(full_ ? 0.3 : 1.0);
    cue(player_cam1, 0, "stopwalk2");
    co_await dusk::waitSeconds(6.0);
    cue(player_cam1, 0, "back");
    if (full_) {
        // The camera stops following and watches the character run off.
        dusk::GameObject* rig = player_cam1.get();
        if (dusk::GameObject* cam = rig ? rig->child(1) : nullptr)
            if (auto* follow = cam->getComponent<camera_follow>()) follow->setEnabled(false);
        show(fire, true);
    }
    co_await dusk::waitSeconds(full_ ? 2.0 : 3.0);
    endScene(player_cam1, full_);
}

dusk::Sequence ObjectiveArea::lvl4_part3() {
    beginScene();
    cue(player_cam1, 0, "stopwalk3");
    co_await dusk::waitSeconds(6.0);
    show(player_cam1, false);
    show(player_cam2, true);
    cue(player_cam2, 0, "running1");
    // On this rig child 1 is a second figure that gets the same triggers, not the camera as on the
    // first rig.
    cue(player_cam2, 1, "running1");
    co_await dusk::waitSeconds(3.0);
    show(blast, true);
    cue(player_cam2, 0, "burningback");
    cue(player_cam2, 1, "burningback");
    co_await dusk::waitSeconds(4.0);
    endScene(player_cam2, true);
}

dusk::Sequence ObjectiveArea::lvl5_part1() {
    beginScene();
    cue(player_cam1, 0, "justworking");
    co_await dusk::waitSeconds(4.0);
    show(player_cam1, false);
    show(player_cam2, true);
    // The empty reference makes endScene hide no rig: the second one stays active while the player
    // rig returns.
    endScene(ObjectRef(), true);
}

dusk::Sequence ObjectiveArea::lvl5_part3() {
    beginScene();
    cue(player_cam1, 0, "justworking");
    dusk::GameObject* rig = player_cam1.get();
    dusk::GameObject* camObject = rig ? rig->child(1) : nullptr;
    // The downcast is valid because only checker's constructor passes true for full_. The zoom
    // runs beside the 6 s wait; from 60 degrees down to 20 it needs 200 steps.
    if (full_)
        startSequence(static_cast<checker*>(this)->cameraview(
            20.0f, camObject ? camObject->getComponent<dusk::Camera>() : nullptr));
    co_await dusk::waitSeconds(6.0);
    show(player_cam1, false);
    // The scene ends on the second rig with the player rig still hidden and reports nothing:
    // what follows is up to the level (see AreaHandBack).
    show(player_cam2, true);
}

// ---------------------------------------------------------------- hand-back

void AreaHandBack::validate(std::vector<std::string>& problems) const {
    if (!object().getComponent<checker>())
        problems.push_back("AreaHandBack needs a checker on the same object");
}

void AreaHandBack::update() {
    if (begun_) return;
    checker* area = object().getComponent<checker>();
    if (!area || !area->fired()) return;
    // A rig under a hidden parent counts as hidden, and so does an unset reference.
    auto shown = [](const ObjectRef& o) { return o && o->activeInHierarchy(); };
    // The area's own scene is over when its first rig is gone and the second one shows
    // with the player rig still hidden.
    if (shown(area->player_cam1) || !shown(area->player_cam2) || shown(area->player)) return;
    // The rigs stay in this state during the hold, so without the flag each frame would start
    // another hand-back and report again.
    begun_ = true;
    startSequence(handBack(*area));
}

dusk::Sequence AreaHandBack::handBack(checker& area) {
    co_await dusk::waitSeconds(hold);
    // The steps of endScene for the second rig, repeated here because endScene is protected in
    // ObjectiveArea.
    show(area.player_cam2, false);
    show(area.player, true);
    area.complete();
}

}  // namespace duskline
