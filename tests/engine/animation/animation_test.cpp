// Animation: animator parameters and damping, the state machine's transitions, and how long
// the clip player plays on scaled time.
#include "engine/animation/animation.h"

#include <gtest/gtest.h>

#include <glm/gtc/quaternion.hpp>

#include "tests/support/runtime_fixture.h"

namespace dusk {
namespace {

class AnimationTest : public test::RuntimeTest {
  protected:
    template <class T>
    T* make(const char* name) {
        return rt->createObject(name)->addComponent<T>();
    }
};

TEST_F(AnimationTest, ParametersKeepTheirTypes) {
    auto* a = make<Animator>("Soldier");
    a->parameters = {{"Speed", AnimatorParameterType::Float, 0.5f, 0, false},
                     {"Ammo", AnimatorParameterType::Int, 0, 30, false},
                     {"Crouch", AnimatorParameterType::Bool, 0, 0, true},
                     {"Fire", AnimatorParameterType::Trigger, 0, 0, true}};
    // Declared defaults; a trigger starts unset whatever its default says.
    EXPECT_EQ(a->getFloat("Speed"), 0.5f);
    EXPECT_EQ(a->getInteger("Ammo"), 30);
    EXPECT_TRUE(a->getBool("Crouch"));
    EXPECT_FALSE(a->getBool("Fire"));

    a->setFloat("Speed", 2.0f);
    a->setInteger("Ammo", 29);
    a->setBool("Crouch", false);
    a->setTrigger("Fire");
    EXPECT_EQ(a->getFloat("Speed"), 2.0f);
    EXPECT_EQ(a->getInteger("Ammo"), 29);
    EXPECT_FALSE(a->getBool("Crouch"));
    EXPECT_TRUE(a->getBool("Fire"));
    a->resetTrigger("Fire");
    EXPECT_FALSE(a->getBool("Fire"));

    // Another type is refused with a warning; a new name is declared by its first setter.
    a->setBool("Speed", true);
    EXPECT_EQ(a->getFloat("Speed"), 2.0f);
    EXPECT_TRUE(Log::containsFragment(LogLevel::Warning, "parameter \"Speed\" is Float, not Bool"));
    EXPECT_FALSE(a->hasParameter("Aim"));
    a->setBool("Aim", true);
    EXPECT_TRUE(a->getBool("Aim"));
    EXPECT_EQ(a->getFloat("Nothing"), 0.0f);
}

TEST_F(AnimationTest, DampedFloatEasesToTheTargetWithoutOvershoot) {
    auto* a = make<Animator>("Soldier");
    const float dt = 1.0f / 60.0f;
    float last = 0.0f;
    float afterQuarter = 0.0f;
    for (int i = 1; i <= 60; ++i) {
        a->setFloat("Speed", 1.0f, 0.1f, dt);
        float v = a->getFloat("Speed");
        EXPECT_GE(v, last);
        EXPECT_LE(v, 1.0f);
        last = v;
        if (i == 15) afterQuarter = v;
    }
    EXPECT_GT(afterQuarter, 0.9f);  // about 2.5 damp times in
    EXPECT_NEAR(last, 1.0f, 1e-3f);
    EXPECT_LT(a->getFloat("Speed"), 2.0f);

    a->setFloat("Speed", 0.0f, 0.1f, 0.0f);  // no time passed: no change
    EXPECT_EQ(a->getFloat("Speed"), last);
    a->setFloat("Speed", 0.2f, 0.0f, dt);  // no damping: at once
    EXPECT_EQ(a->getFloat("Speed"), 0.2f);
}

TEST_F(AnimationTest, TransitionsFollowParametersAndUseUpTriggers) {
    auto* a = make<Animator>("Soldier");
    using M = AnimatorConditionMode;
    a->parameters = {{"Speed", AnimatorParameterType::Float, 0, 0, false},
                     {"Shoot", AnimatorParameterType::Trigger, 0, 0, false}};
    a->states = {{"Idle", "idle", 1.0f, 1.0f, true},
                 {"Run", "run", 0.8f, 1.0f, true},
                 {"Fire", "fire", 0.5f, 1.0f, false}};
    a->transitions = {{"Idle", "Run", {{"Speed", M::Greater, 0.5f}}, false, 1.0f},
                      {"Run", "Idle", {{"Speed", M::Less, 0.5f}}, false, 1.0f},
                      {"", "Fire", {{"Shoot", M::If, 0}}, false, 1.0f},
                      {"Fire", "Idle", {}, true, 1.0f}};
    std::vector<std::string> problems;
    a->validate(problems);
    EXPECT_TRUE(problems.empty());

    EXPECT_EQ(a->currentState(), "Idle");
    a->setFloat("Speed", 1.0f);
    frames(1);
    EXPECT_EQ(a->currentState(), "Run");
    a->setTrigger("Shoot");
    frames(1);
    EXPECT_EQ(a->currentState(), "Fire");
    EXPECT_FALSE(a->getBool("Shoot"));  // used up
    advance(0.45);
    EXPECT_EQ(a->currentState(), "Fire");  // waits for the end of the clip
    a->setFloat("Speed", 0.0f);
    advance(0.1);
    EXPECT_EQ(a->currentState(), "Idle");
    a->setFloat("Speed", 1.0f);
    frames(1);
    EXPECT_EQ(a->currentState(), "Run");
}

TEST_F(AnimationTest, ValidateFindsBrokenMachines) {
    using M = AnimatorConditionMode;
    Animator a;
    a.parameters = {{"Speed", AnimatorParameterType::Float, 0, 0, false},
                    {"Speed", AnimatorParameterType::Bool, 0, 0, false}};
    a.states = {{"Idle", "idle", 1.0f, 1.0f, true}};
    a.defaultState = "Walk";
    a.transitions = {{"Idle", "Jump", {{"Speed", M::If, 0}, {"Height", M::Greater, 1}}, false, 1}};
    std::vector<std::string> problems;
    a.validate(problems);
    EXPECT_EQ(problems, (std::vector<std::string>{
                            "parameters[1]: parameter \"Speed\" declared twice",
                            "defaultState: no state \"Walk\"",
                            "transitions[0]: no state \"Jump\"",
                            "transitions[0]: conditions[0]: If does not apply to Float parameter "
                            "\"Speed\"",
                            "transitions[0]: conditions[1]: no parameter \"Height\"",
                        }));
}

TEST_F(AnimationTest, ClipPlaysForItsLengthOverTheSpeedInScaledTime) {
    struct Case {
        float length, speed, timeScale;
        double stillPlaying, over;  // real seconds after play
    };
    const Case cases[] = {
        {0.5f, 1.0f, 1.0f, 0.45, 0.55},
        {0.5f, 2.0f, 1.0f, 0.2, 0.3},
        {0.5f, 0.5f, 1.0f, 0.95, 1.05},
        {0.5f, 1.0f, 0.5f, 0.95, 1.05},  // slowed game, slowed clip
    };
    auto* p = make<ClipPlayer>("Pistol");
    frames(1);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "speed " << c.speed << " scale " << c.timeScale);
        p->clips = {{"reload", c.length, false, {}}};
        rt->time().timeScale = c.timeScale;
        ASSERT_TRUE(p->play("reload", c.speed));
        EXPECT_TRUE(p->isPlaying("reload"));
        advance(c.stillPlaying);
        EXPECT_TRUE(p->isPlaying());
        advance(c.over - c.stillPlaying);
        EXPECT_FALSE(p->isPlaying());
    }
}

TEST_F(AnimationTest, ClipPlayerHoldsLoopsStopsAndNamesUnknownClips) {
    auto* p = make<ClipPlayer>("Rifle");
    p->clips = {{"idle", 1.0f, true, {}}, {"fire", 0.2f, false, {}}};
    frames(1);

    rt->time().timeScale = 0.0f;  // paused game: the clip waits
    p->play("fire");
    advance(1.0);
    EXPECT_TRUE(p->isPlaying("fire"));
    rt->time().timeScale = 1.0f;

    p->play("idle");  // replaces the fire clip
    EXPECT_FALSE(p->isPlaying("fire"));
    advance(2.5);
    EXPECT_TRUE(p->isPlaying("idle"));
    EXPECT_NEAR(p->time(), 0.5f, 1e-3f);
    p->stop("fire");  // not the playing one: nothing
    EXPECT_TRUE(p->isPlaying());
    p->stop();
    EXPECT_FALSE(p->isPlaying());

    EXPECT_FALSE(p->play("jump"));
    EXPECT_TRUE(Log::contains(LogLevel::Error, "ClipPlayer Rifle: no clip \"jump\""));
}

TEST_F(AnimationTest, ClipPlayerPlaysItsDefaultClipWhenShown) {
    GameObject* gun = rt->createObject("Gun");
    gun->setActive(false);
    auto* p = gun->addComponent<ClipPlayer>();
    p->clips = {{"draw", 0.3f, false, {}}};
    p->defaultClip = "draw";
    gun->setActive(true);
    EXPECT_TRUE(p->isPlaying("draw"));
    gun->setActive(false);
    EXPECT_FALSE(p->isPlaying());

    std::vector<std::string> problems;
    p->defaultClip = "holster";
    p->validate(problems);
    EXPECT_EQ(problems, std::vector<std::string>{"defaultClip: no clip \"holster\""});
}

// A gun whose shot clip kicks its model up and back: the pose is the rest pose plus the
// sampled offset while the clip plays, and the rest pose again when it ends or gives way.
TEST_F(AnimationTest, ClipTracksPoseTheirObjectsFromRestAndPutThemBack) {
    GameObject* gun = rt->createObject("Gun");
    GameObject* model = rt->createObject("Model", gun);
    model->localPosition = glm::vec3(0.1f, -0.1f, 0.4f);
    auto* p = gun->addComponent<ClipPlayer>();
    ClipTrack kick{"Model",
                   {{0.0f, glm::vec3(0.0f), glm::vec3(0.0f)},
                    {0.2f, glm::vec3(0.0f, 0.0f, -0.04f), glm::vec3(-10.0f, 0.0f, 0.0f)},
                    {0.4f, glm::vec3(0.0f), glm::vec3(0.0f)}}};
    p->clips = {{"fire", 0.4f, false, {kick}}, {"idle", 1.0f, true, {}}};
    frames(1);

    struct Case {
        double at;  // seconds after the shot
        float z, pitch;
    };
    // Halfway between two keys the eased pose is halfway too.
    const Case cases[] = {{0.1, 0.38f, -5.0f}, {0.2, 0.36f, -10.0f}, {0.3, 0.38f, -5.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.at);
        p->play("fire");
        advance(c.at);
        EXPECT_NEAR(model->localPosition.z(), c.z, 1e-3f);
        EXPECT_NEAR(glm::degrees(glm::eulerAngles(glm::quat(model->localRotation)).x), c.pitch,
                    0.05f);
        EXPECT_NEAR(model->localPosition.x(), 0.1f, 1e-6f);
    }
    // Cut short by another clip, and played out: back at rest either way.
    p->play("idle");
    EXPECT_NEAR(model->localPosition.z(), 0.4f, 1e-6f);
    p->play("fire");
    advance(0.1);
    EXPECT_LT(model->localPosition.z(), 0.4f);
    advance(0.4);
    EXPECT_FALSE(p->isPlaying());
    EXPECT_NEAR(model->localPosition.z(), 0.4f, 1e-6f);
    EXPECT_NEAR(glm::quat(model->localRotation).w, 1.0f, 1e-6f);

    // A designer's slip: a path that names nothing, keys out of order.
    p->clips[0].tracks.push_back({"Magazine", {{0.3f, {}, {}}, {0.1f, {}, {}}}});
    std::vector<std::string> problems;
    p->validate(problems);
    EXPECT_EQ(problems,
              (std::vector<std::string>{"clips[0]: tracks[1]: no object \"Magazine\"",
                                        "clips[0]: tracks[1]: keys out of time order at keys[1]"}));
}

// The weapon root's sway: entering a state plays its clip on the clip player beside it.
TEST_F(AnimationTest, EnteringAStatePlaysItsClipOnTheClipPlayerBeside) {
    GameObject* root = rt->createObject("WeaponRoot");
    auto* a = root->addComponent<Animator>();
    auto* p = root->addComponent<ClipPlayer>();
    p->playAutomatically = false;
    p->clips = {{"idle", 2.0f, true, {}}, {"walk", 0.5f, true, {}}};
    a->states = {{"idle", "idle", 2.0f, 1.0f, true}, {"walk", "walk", 0.5f, 1.0f, true}};
    a->transitions = {{"", "walk", {{"speed", AnimatorConditionMode::Greater, 0.5f}}, false, 1.0f},
                      {"", "idle", {{"speed", AnimatorConditionMode::Less, 0.5f}}, false, 1.0f}};
    frames(1);
    EXPECT_TRUE(p->isPlaying("idle"));
    a->setFloat("speed", 4.0f);
    frames(1);
    EXPECT_TRUE(p->isPlaying("walk"));
    // Hidden and shown again (a ladder puts the guns away): the loop goes on.
    root->setActive(false);
    root->setActive(true);
    frames(2);
    EXPECT_TRUE(p->isPlaying("walk"));
}

}  // namespace
}  // namespace dusk
