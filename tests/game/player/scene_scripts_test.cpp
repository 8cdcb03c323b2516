// The designers' small behaviours: gun choice, tap-to-act objectives, the camera flash and
// the follow camera.
#include "game/player/scene_scripts.h"

#include "tests/game/player/player_fixture.h"

namespace duskline {
namespace {

// Each test builds the yard, steps it by frames or seconds and then reads the scene, so a change
// in a behaviour shows up as a changed object, counter or light. State that outlives a scene, such
// as the gun slots and the objective count, sits in the GameManager singleton, and the tests set
// it there. The slots are written before yard() runs, the objective count after it.
class SceneScripts : public test::PlayerTest {};

TEST_F(SceneScripts, EqualGunSlotsShowOneGun) {
    GameManager::Instance().Gun1 = 5;
    GameManager::Instance().Gun2 = 5;
    yard();
    frames(2);
    dusk::GameObject* root = playerObject()->find("MainCamera/WeaponRoot");
    ASSERT_TRUE(root);
    int shown = 0;
    // The count starts at child 1, so child 0 is left out. activeSelf() adds 0 or 1 for each
    // remaining child.
    for (std::size_t i = 1; i < root->childCount(); ++i) shown += root->child(i)->activeSelf();
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(inventory().carried().size(), 1u);
    EXPECT_EQ(inventory().currentWeapon()->name, "arms@SCrifle");
    EXPECT_FALSE(inventory().switchWeapon());
}

TEST_F(SceneScripts, ATapOnAnythingTaggedClickCompletesObjectivesOnlyWhenTheTouchBegins) {
    yard();
    frames(2);
    GameManager::Instance().Objectives = 5;
    // Straight ahead of the camera (at 1.75 looking along +Z): the middle of the screen.
    box("Switch", {0, 1.75f, 6}, {2, 2, 0.5f}, "click");
    dusk::GameObject* a = rt->createObject("PanelA");
    a->addComponent<Onclick>();
    dusk::GameObject* b = rt->createObject("PanelB");
    b->addComponent<Onclick>();
    // The refs are taken before the tap because both panels are gone afterwards. A Ref then tests
    // false, where the raw pointers a and b would dangle.
    dusk::Ref<dusk::GameObject> aRef = a, bRef = b;

    input.touchBegan(1, {100, 100});  // a corner: the ray meets the floor, not "click"
    frames(1);
    input.touchEnded(1, {100, 100});
    frames(2);
    EXPECT_EQ(GameManager::Instance().Objectives, 5);

    input.touchBegan(2, {640, 360});
    frames(1);
    // Both panels take one off for the same touch: 5 - 1 - 1 = 3.
    EXPECT_EQ(GameManager::Instance().Objectives, 3);  // both reacted, once each
    frames(5);                                         // held: nothing more
    input.touchEnded(2, {640, 360});
    frames(2);
    EXPECT_EQ(GameManager::Instance().Objectives, 3);
    EXPECT_FALSE(aRef);
    EXPECT_FALSE(bRef);
}

TEST_F(SceneScripts, TheCameraFlashEndsDark) {
    yard();
    dusk::GameObject* o = rt->createObject("Flash");
    auto* light = o->addComponent<dusk::Light>();
    o->addComponent<cameraflash>();
    struct Step {
        double at;
        float intensity;
    };
    double now = 0;
    light->intensity = 1.0f;
    for (Step s :
         {Step{0.3, 3}, Step{0.7, 0}, Step{1.1, 3}, Step{1.5, 0}, Step{1.8, 3}, Step{2.4, 0}}) {
        // The steps hold absolute times and advance() takes a duration, so the difference is
        // passed: 0.3 s first, then 0.7 - 0.3 = 0.4 s.
        advance(s.at - now);
        now = s.at;
        EXPECT_EQ(light->intensity, s.intensity) << "at " << s.at;
    }
    // This runs on to 5.4 s, so a flash that started over after the last step would be caught.
    advance(3.0);
    EXPECT_EQ(light->intensity, 0.0f);
}

TEST_F(SceneScripts, TheFollowCameraSnapsAtOneAndStaysAtZero) {
    for (float rate : {0.0f, 1.0f}) {
        SCOPED_TRACE(rate);
        yard();
        dusk::GameObject* actor = rt->createObject("Actor");
        dusk::GameObject* cam = rt->createObject("Cam");
        cam->setPosition({0, 3, -5});
        auto* follow = cam->addComponent<camera_follow>();
        follow->player = actor;
        follow->smoothrate = rate;
        frames(1);
        actor->setPosition({10, 0, 0});
        advance(0.1);
        // The camera starts at (0, 3, -5) from the actor. With rate 1 the actor's move to x = 10
        // carries it to (10, 3, -5), and with rate 0 it does not move.
        const glm::vec3 expected = rate == 1.0f ? glm::vec3(10, 3, -5) : glm::vec3(0, 3, -5);
        EXPECT_NEAR(glm::length(cam->position() - expected), 0.0f, 1e-4f);
    }
}

}  // namespace
}  // namespace duskline
