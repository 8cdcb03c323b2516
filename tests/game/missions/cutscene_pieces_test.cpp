// The pieces of the cutscenes: the staged figure's clips (keys, walking, stopping, turning)
// and the HUD that hides the controls and shows the bar only while a scene fills it.
#include <gtest/gtest.h>

#include <glm/gtc/quaternion.hpp>

#include "engine/animation/animator.h"
#include "engine/ui/graphic.h"
#include "game/missions/cutscene_hud.h"
#include "game/missions/stage_figure.h"
#include "tests/support/game_fixture.h"

namespace duskline {
namespace {

// Drives two cutscene parts on objects built in code, without loading a scene file. Animator
// triggers choose the clip StagePose plays, which poses child objects by name and moves or turns
// the figure itself. CutsceneHud is given a player, rigs and bars, and follows which of them are
// active or filled, so those tests change the state and run a frame before looking.
class CutscenePieces : public test::GameTest {};

TEST_F(CutscenePieces, TracksHoldTheirEndsAndBlendBetweenKeys) {
    PoseTrack t{"LegL", {{0.0f, {0, 0, 0}}, {1.0f, {30, 0, 0}}, {2.0f, {30, 90, 0}}}};
    struct Case {
        float time;
        // Times outside the keys give the nearest end key. Between keys each angle blends in a
        // straight line: 1.5 is halfway from (30, 0, 0) to (30, 90, 0), hence (30, 45, 0).
        glm::vec3 expected;
    } cases[] = {{-1.0f, {0, 0, 0}}, {0.5f, {15, 0, 0}}, {1.5f, {30, 45, 0}}, {9.0f, {30, 90, 0}}};
    for (const Case& c : cases) EXPECT_EQ(StagePose::sample(t, c.time), c.expected) << c.time;
    // A track without keys gives no rotation.
    EXPECT_EQ(StagePose::sample(PoseTrack{"LegL", {}}, 1.0f), glm::vec3(0.0f));
}

TEST_F(CutscenePieces, AFigureWalksItsClipThenStopsAndTurnsOnCue) {
    auto* figure = rt->createObject("Figure");
    auto* leg = rt->createObject("LegL", figure);
    auto* anim = figure->addComponent<dusk::Animator>();
    // One name serves as state, trigger and clip, which is how setTrigger("stopwalk") leads to the
    // pose clip of that name.
    for (const char* n : {"idle", "stopwalk", "back"}) {
        anim->states.push_back({n, n, 1.0f, 1.0f, true});
        anim->transitions.push_back(
            {"", n, {{n, dusk::AnimatorConditionMode::If, 0.0f}}, false, 1.0f});
        anim->parameters.push_back({n, dusk::AnimatorParameterType::Trigger});
    }
    auto* pose = figure->addComponent<StagePose>();
    PoseClip idle{"idle", 1.0f, true, {}};
    PoseClip stop{"stopwalk", 3.0f, false, {{"LegL", {{0.0f, {0, 0, 0}}, {0.5f, {20, 0, 0}}}}}};
    stop.speed = 2.0f;
    // Walking ends before the clip's 3 seconds do: 2 units a second for 2 seconds is 4 units,
    // where the full length would give 6.
    stop.moveUntil = 2.0f;
    PoseClip back{"back", 1.0f, true, {}};
    back.turn = 180.0f;
    // The half turn is done after 0.5 seconds. The check comes at 1 second, when a turn that kept
    // going would have brought the figure round to face +z again.
    back.turnTime = 0.5f;
    pose->clips = {idle, stop, back};
    frames(2);
    EXPECT_EQ(figure->position(), glm::vec3(0.0f));

    anim->setTrigger("stopwalk");
    advance(1.0);
    EXPECT_NEAR(figure->position().z, 2.0f, 0.1f);
    // The leg's last key is at 0.5 seconds, so after 1 second it holds 20 degrees.
    EXPECT_NEAR(glm::degrees(glm::eulerAngles(leg->localRotation).x), 20.0f, 0.5f);
    advance(2.0);
    EXPECT_NEAR(figure->position().z, 4.0f, 0.1f) << "walks for two seconds, then stands";

    anim->setTrigger("back");
    advance(1.0);
    EXPECT_NEAR(figure->forward().z, -1.0f, 0.01f) << "turned round once, not twice";
}

TEST_F(CutscenePieces, TheHudHidesControlsInCutscenesAndShowsTheBarOnlyWhileItFills) {
    auto* player = rt->createObject("Player");
    auto* rig = rt->createObject("Rig");
    rig->setActive(false);
    auto* controls = rt->createObject("Controls");
    auto* barBox = rt->createObject("Progress");
    auto* fill = rt->createObject("Fill", barBox)->addComponent<dusk::Image>();
    fill->setFillAmount(0.7f);  // left full by an earlier scene
    // The HUD sits on an object of its own, apart from those it switches off, so it keeps updating
    // while they are inactive.
    auto* hud = rt->createObject("Hud")->addComponent<CutsceneHud>();
    hud->player = player;
    hud->rigs = {rig};
    hud->hideDuring = {controls};
    hud->showDuring = {barBox};
    hud->bars = {fill};
    frames(1);
    EXPECT_TRUE(controls->activeSelf());
    EXPECT_FALSE(barBox->activeSelf());

    // A cutscene is staged as the player off and a rig on; the reverse is normal play.
    player->setActive(false);
    rig->setActive(true);
    frames(1);
    EXPECT_FALSE(controls->activeSelf());
    EXPECT_EQ(fill->fillAmount(), 0.0f);
    EXPECT_FALSE(barBox->activeSelf()) << "a scene without a bar shows none";
    // Any fill above zero is enough, and the clearing at the scene's start must not repeat on this
    // frame, or the bar would stay hidden.
    fill->setFillAmount(0.03f);
    frames(1);
    EXPECT_TRUE(barBox->activeSelf());

    // The test leaves the bar's fill alone here: leaving the cutscene is enough to hide it.
    rig->setActive(false);
    player->setActive(true);
    frames(1);
    EXPECT_TRUE(controls->activeSelf());
    EXPECT_FALSE(barBox->activeSelf());
}

}  // namespace
}  // namespace duskline
