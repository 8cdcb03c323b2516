// Objective areas: who sets them off, that they fire once, the timing and effects of each
// scripted scene, what each kind reports, the camera zoom of the last scene and the
// hand-back after it.
#include "game/missions/objective_areas.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/animation/animator.h"
#include "engine/audio/audio_source.h"
#include "engine/physics/physics.h"
#include "engine/render/render_components.h"
#include "game/game.h"
#include "game/level/game_manager.h"
#include "game/player/scene_scripts.h"
#include "tests/support/game_fixture.h"

namespace duskline {
namespace {

// A checker is given the fire and blast effects and, in the cases below, reports each scene it
// plays. A LevelObj gets no effects and reports just Obj1_1, Obj2_1 and Obj3_1.
enum class Kind { Checker, LevelObj };

// Stages the cutscenes by hand: a test builds an area, walks the player's body into it and then
// watches which of player, cam1 and cam2 is active as time advances.
class Areas : public test::GameTest {
  protected:
    void SetUp() override {
        GameTest::SetUp();
        // The physics layer is registered now: a fresh scene gets its collision world.
        rt->createEmptyScene("NightSurvival");
        frames(1);
        GameManager::Instance().Objectives = 5;
        GameManager::Instance().GameStatusOn = 1;  // no controller here: reports only count

        player = rt->createObject("PlayerRig");
        // The body hangs under the rig, so when a scene hides the rig the body goes with it. The
        // tests therefore ask whether the rig is shown.
        body = rt->createObject("Body", player);
        body->tag = "Player";
        body->addComponent<dusk::CharacterController>();
        // An area at the origin reaches 2 units to each side, so at x 20 the body is well outside
        // while an area is being built.
        body->setPosition({20, 1, 0});
        // Cam1's camera has no animator while Cam2's has one, so cued() may ask for child 1 of
        // Cam2 but not of Cam1, where it would follow a null pointer.
        cam1 = rig("Cam1", 1);
        cam2 = rig("Cam2", 2);
        cam1->child(1)->addComponent<camera_follow>();
        sounds = rt->createObject("Sounds");
        rt->createObject("Voice", sounds)->addComponent<dusk::AudioSource>();
        fire = effect("Fire");
        blast = effect("Blast");
        bar = rt->createObject("Bar")->addComponent<dusk::Image>();
        bar->setFillAmount(0.0f);
    }

    // A cutscene rig: child 0 the staged character, child 1 the camera; `animated` children
    // carry a state machine.
    dusk::GameObject* rig(const char* name, int animated) {
        auto* r = rt->createObject(name);
        auto* figure = rt->createObject("Figure", r);
        auto* camera = rt->createObject("Camera", r);
        camera->addComponent<dusk::Camera>()->fieldOfView = 60.0f;
        figure->addComponent<dusk::Animator>();
        if (animated > 1) camera->addComponent<dusk::Animator>();
        // Rigs and effects start switched off, so one that shows later was turned on by the scene
        // under test.
        r->setActive(false);
        return r;
    }
    dusk::GameObject* effect(const char* name) {
        auto* e = rt->createObject(name);
        e->setActive(false);
        return e;
    }

    ObjectiveArea* area(Kind kind, const std::string& name, glm::vec3 at = {0, 1, 0}) {
        auto* o = rt->createObject(name);
        o->setPosition(at);
        auto* box = o->addComponent<dusk::BoxCollider>();
        box->setTrigger(true);
        box->setSize({4, 4, 4});
        auto* marker = rt->createObject("Marker", o)->addComponent<dusk::MinimapMarker>();
        (void)marker;
        ObjectiveArea* a = nullptr;
        if (kind == Kind::Checker) {
            auto* c = o->addComponent<checker>();
            c->fire = fire;
            c->blast = blast;
            a = c;
        } else {
            a = o->addComponent<LevelObj>();
        }
        a->player = player;
        a->player_cam1 = cam1;
        a->player_cam2 = cam2;
        a->sounds = sounds;
        a->Fill_bar = bar;
        return a;
    }

    // Moves a character capsule to `to` and runs a frame so the triggers hear of it.
    void walk(dusk::GameObject* who, glm::vec3 to) {
        // move() takes an offset, so the target becomes a difference: from {20, 1, 0} to {0, 1, 0}
        // it is {-20, 0, 0}.
        who->getComponent<dusk::CharacterController>()->move(to - who->position());
        frames(2);
    }
    void enter(const ObjectiveArea* a) { walk(body, a->object().position()); }
    void leave() { walk(body, {20, 1, 0}); }

    bool shown(dusk::GameObject* o) { return o->activeInHierarchy(); }
    bool cued(dusk::GameObject* r, int child, const char* trigger) {
        return r->child(child)->getComponent<dusk::Animator>()->getBool(trigger);
    }
    int objectives() { return GameManager::Instance().Objectives; }

    dusk::GameObject *player, *body, *cam1, *cam2, *sounds, *fire, *blast;
    dusk::Image* bar;
};

TEST_F(Areas, OnlyThePlayerSetsAnAreaOff) {
    ObjectiveArea* a = area(Kind::Checker, "Obj1_2");
    auto* enemy = rt->createObject("Soldier");
    enemy->tag = "Enemy1";
    enemy->addComponent<dusk::CharacterController>();
    enemy->setPosition({-20, 1, 0});
    auto* crate = rt->createObject("Thrown");
    crate->addComponent<dusk::BoxCollider>();
    // Kinematic, so the crate stays where setPosition puts it instead of falling: first 19 units
    // above the area's centre, then right at it.
    crate->addComponent<dusk::Rigidbody>()->setKinematic(true);
    crate->setPosition({0, 20, 0});
    frames(2);

    walk(enemy, {0, 1, 0});
    crate->setPosition({0, 1, 0});
    frames(3);
    auto* box = a->object().getComponent<dusk::BoxCollider>();
    EXPECT_TRUE(box->enabled());
    EXPECT_FALSE(a->fired());
    EXPECT_TRUE(shown(player));

    // The same area must still answer to the player, which shows that it was working while it
    // ignored the soldier and the crate.
    enter(a);
    EXPECT_FALSE(box->enabled());
    EXPECT_FALSE(shown(player));
    EXPECT_TRUE(shown(cam1));
}

TEST_F(Areas, UnknownNamesAndLevelObjsMissingScenesDoNothing) {
    // obj1_1 differs from a playable name in its first letter's case alone, so names match
    // exactly. Obj3_4 and Obj3_5 do play with a checker, which makes the last two rows a limit of
    // LevelObj.
    for (auto [kind, name] :
         {std::pair{Kind::Checker, "Obj4_1"}, std::pair{Kind::Checker, "obj1_1"},
          std::pair{Kind::LevelObj, "Obj3_4"}, std::pair{Kind::LevelObj, "Obj3_5"}}) {
        ObjectiveArea* a = area(kind, name);
        enter(a);
        EXPECT_FALSE(a->fired()) << name;
        EXPECT_TRUE(a->object().getComponent<dusk::BoxCollider>()->enabled()) << name;
        EXPECT_TRUE(shown(player)) << name;
        // The body steps out before the next area is built on the same spot; otherwise that area
        // would start with the player already inside.
        leave();
        rt->destroy(&a->object());
    }
}

TEST_F(Areas, FirstSceneFillsTheBarAtFiveAndAHalfAndReturnsAtTenAndAHalf) {
    ObjectiveArea* a = area(Kind::Checker, "Obj1_1");
    enter(a);
    EXPECT_TRUE(cued(cam1, 0, "walking"));
    // The waits add up from the moment of entry: 4.9 and 5.0 s bracket the change of rig, 5.4 and
    // 5.5 s the first bar step, 10.4 and 10.5 s the return.
    advance(4.9);
    EXPECT_TRUE(shown(cam1));
    advance(0.1);
    EXPECT_FALSE(shown(cam1));
    EXPECT_TRUE(shown(cam2));
    EXPECT_TRUE(cued(cam2, 0, "typing"));
    advance(0.4);
    EXPECT_EQ(bar->fillAmount(), 0.0f);
    advance(0.1);
    EXPECT_GT(bar->fillAmount(), 0.0f);
    advance(4.9);
    EXPECT_FALSE(shown(player));
    EXPECT_EQ(objectives(), 5);
    advance(0.1);
    EXPECT_TRUE(shown(player));
    EXPECT_FALSE(shown(cam2));
    EXPECT_EQ(objectives(), 4);
    EXPECT_EQ(bar->fillAmount(), 1.0f);

    // Walking in again does nothing: the area reported once.
    leave();
    enter(a);
    // Longer than the 10.5 s scene, so a second run would have ended by now and brought the count
    // down to 3.
    advance(11);
    EXPECT_EQ(objectives(), 4);
    EXPECT_TRUE(shown(player));
}

TEST_F(Areas, BarFillsInThirtyFourSteps) {
    // No scene has this name, so nothing but the call below can move the bar.
    ObjectiveArea* a = area(Kind::LevelObj, "Obj9_9");
    a->startSequence(a->barfill());
    // Starts at 1 for the step made as the sequence starts; 34 steps are thus 33 rounds of the
    // loop, one for each 0.1 s.
    int steps = 1;
    for (float last = bar->fillAmount(); bar->fillAmount() < 1.0f; ++steps) {
        advance(0.1);
        // A bar that stalls below 1 ends the test here instead of keeping the loop running for
        // good.
        ASSERT_GT(bar->fillAmount(), last);
        last = bar->fillAmount();
    }
    EXPECT_EQ(steps, 34);
}

// Each scene: when the player rig comes back, whether it reports and which effects show.
struct SceneCase {
    Kind kind;
    const char* name;
    // Seconds from entering the area until the player rig is active again.
    double returnsAt;
    bool reports;
    bool fire;
    bool blast;
};

TEST_F(Areas, EachSceneReturnsOnTimeAndReportsAsItsKindDoes) {
    const SceneCase cases[] = {
        {Kind::Checker, "Obj1_1", 10.5, true, false, false},
        {Kind::Checker, "Obj2_1", 8.0, true, true, false},
        {Kind::Checker, "Obj3_1", 9.0, true, false, false},
        {Kind::Checker, "Obj1_2", 8.0, true, false, false},
        {Kind::Checker, "Obj2_2", 8.0, true, false, false},
        {Kind::Checker, "Obj1_3", 8.0, true, false, false},
        {Kind::Checker, "Obj2_4", 8.3, true, true, false},
        {Kind::Checker, "Obj3_4", 13.0, true, false, true},
        {Kind::Checker, "Obj1_5", 4.0, true, false, false},
        {Kind::Checker, "Obj2_5", 4.0, true, false, false},
        {Kind::LevelObj, "Obj1_1", 10.5, true, false, false},
        {Kind::LevelObj, "Obj2_1", 7.0, true, false, false},
        {Kind::LevelObj, "Obj3_1", 9.0, true, false, false},
        {Kind::LevelObj, "Obj1_2", 8.0, false, false, false},
        {Kind::LevelObj, "Obj2_2", 8.0, false, false, false},
        {Kind::LevelObj, "Obj1_3", 8.0, false, false, false},
        {Kind::LevelObj, "Obj2_4", 10.0, false, false, false},
    };
    for (const SceneCase& c : cases) {
        SCOPED_TRACE(std::string(c.kind == Kind::Checker ? "checker " : "LevelObj ") + c.name);
        GameManager::Instance().Objectives = 5;
        // Cases share these objects. Without the reset, the fire lit by checker Obj2_1 would still
        // show when Obj3_1 is expected to have none.
        fire->setActive(false);
        blast->setActive(false);
        cam2->setActive(false);
        ObjectiveArea* a = area(c.kind, c.name);
        enter(a);
        // Brackets the return: for 10.5 the player must be hidden at 10.4 s and back at 10.55 s.
        advance(c.returnsAt - 0.1);
        EXPECT_FALSE(shown(player));
        advance(0.15);
        EXPECT_TRUE(shown(player));
        EXPECT_FALSE(shown(cam1));
        EXPECT_EQ(objectives(), c.reports ? 4 : 5);
        EXPECT_EQ(shown(fire), c.fire);
        EXPECT_EQ(shown(blast), c.blast);
        auto* marker = a->object().getComponentInChildren<dusk::MinimapMarker>();
        // Reporting alone does not hide the marker: LevelObj Obj1_1 lowers the count and keeps its
        // marker, while a checker that reports hides it.
        EXPECT_EQ(marker->visible, !(c.reports && c.kind == Kind::Checker));
        leave();
        rt->destroy(&a->object());
        frames(1);
    }
}

TEST_F(Areas, FourthLevelScenesCueTheirRigsAndStopTheCamera) {
    ObjectiveArea* run = area(Kind::Checker, "Obj2_4");
    enter(run);
    EXPECT_TRUE(cued(cam1, 0, "running"));
    advance(0.35);
    EXPECT_TRUE(cued(cam1, 0, "stopwalk2"));
    auto* follow = cam1->child(1)->getComponent<camera_follow>();
    EXPECT_TRUE(follow->enabled());
    advance(6.0);
    EXPECT_TRUE(cued(cam1, 0, "back"));
    EXPECT_FALSE(follow->enabled());
    // Brings the time to 9.35 s, past this scene's return at 8.3 s, so the body is active again
    // when leave() moves it.
    advance(3);
    leave();

    ObjectiveArea* blastArea = area(Kind::Checker, "Obj3_4");
    enter(blastArea);
    advance(6.05);
    EXPECT_TRUE(shown(cam2));
    EXPECT_TRUE(cued(cam2, 0, "running1"));
    // The second rig's camera has a state machine of its own, and the scene must cue it together
    // with the figure.
    EXPECT_TRUE(cued(cam2, 1, "running1"));
    advance(3.0);
    EXPECT_TRUE(cued(cam2, 0, "burningback"));
    EXPECT_TRUE(cued(cam2, 1, "burningback"));
}

TEST_F(Areas, SecondLevelNeedsBothAreasWithCheckerAndCountsNoneWithLevelObj) {
    for (Kind kind : {Kind::Checker, Kind::LevelObj}) {
        GameManager::Instance().Objectives = 2;
        ObjectiveArea* first = area(kind, "Obj1_2", {0, 1, 0});
        // The areas stand 10 units apart and reach 2 units each way, so the body is never in both
        // at once.
        ObjectiveArea* second = area(kind, "Obj2_2", {0, 1, 10});
        enter(first);
        // Both scenes return after 8.0 s, so 8.2 s is enough for a report: a checker takes the
        // count from 2 to 1 and then to 0.
        advance(8.2);
        EXPECT_EQ(objectives(), kind == Kind::Checker ? 1 : 2);
        enter(second);
        advance(8.2);
        EXPECT_EQ(objectives(), kind == Kind::Checker ? 0 : 2);
        leave();
        rt->destroy(&first->object());
        rt->destroy(&second->object());
        frames(1);
    }
}

TEST_F(Areas, LastSceneZoomsInAndEndsOnTheSecondRigThenHandsBack) {
    ObjectiveArea* a = area(Kind::Checker, "Obj3_5");
    auto* back = a->object().addComponent<AreaHandBack>();
    // This scene does not bring the player back by itself; the hand-back does, 2 s after the scene
    // has ended.
    back->hold = 2.0f;
    auto* cam = cam1->child(1)->getComponent<dusk::Camera>();
    enter(a);
    EXPECT_TRUE(cued(cam1, 0, "justworking"));
    // One step per wait of 0.01 s: with frames of 0.01 s each frame takes one.
    const float before = cam->fieldOfView;
    advance(0.1, 0.01f);
    // Ten frames narrow the view by about 2 degrees, or 0.2 a step; the tolerance leaves room for
    // one step more or less.
    EXPECT_NEAR(before - cam->fieldOfView, 2.0f, 0.25f);
    advance(4.0, 0.01f);
    EXPECT_LE(cam->fieldOfView, 20.0f);
    // The zoom stops at the first value that is not above 20, so it may overshoot by about one
    // step but not by more.
    EXPECT_GT(cam->fieldOfView, 19.7f);
    // About 6.05 s after entry the scene itself is over, yet nothing is reported and the player is
    // still hidden.
    advance(1.95);
    EXPECT_FALSE(shown(cam1));
    EXPECT_TRUE(shown(cam2));
    EXPECT_FALSE(shown(player));
    EXPECT_EQ(objectives(), 5);

    // The hold is bracketed too: at about 7.85 s the player is still away, at about 8.05 s the rig
    // is back and the objective counted.
    advance(1.8);
    EXPECT_FALSE(shown(player));
    advance(0.2);
    EXPECT_TRUE(shown(player));
    EXPECT_FALSE(shown(cam2));
    EXPECT_EQ(objectives(), 4);
    EXPECT_FALSE(a->object().getComponentInChildren<dusk::MinimapMarker>()->visible);
}

}  // namespace
}  // namespace duskline
