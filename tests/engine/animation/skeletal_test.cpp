// Skeletal animation: the clip reader's errors, sampling (between keys, looping, holding),
// and the skeletal animator's cross-fade, upper-body layer, events, root motion and its
// driving by the Animator's states.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <glm/gtc/quaternion.hpp>
#include <nlohmann/json.hpp>

#include "engine/animation/animation.h"
#include "engine/core/game_object.h"
#include "tests/support/runtime_fixture.h"

namespace dusk {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

const fs::path kSkinData =
    fs::path(__FILE__).parent_path().parent_path().parent_path() / "data" / "skin";

glm::quat aboutZ(float degrees) {
    return glm::angleAxis(glm::radians(degrees), glm::vec3(0, 0, 1));
}

// The signed turn about Z of a rotation that turns about Z only, in degrees.
float zDegrees(const glm::quat& q) {
    return glm::degrees(2.0f * std::atan2(q.z, q.w));
}

struct Key {
    float time, degrees;
};

std::shared_ptr<const AnimationClip> clipOf(
    float length, bool loop, const std::vector<std::pair<std::string, std::vector<Key>>>& tracks) {
    auto c = std::make_shared<AnimationClip>();
    c->length = length;
    c->loop = loop;
    for (auto& [bone, keys] : tracks) {
        BoneTrack t;
        t.bone = bone;
        for (const Key& k : keys) {
            t.times.push_back(k.time);
            t.rotations.push_back(aboutZ(k.degrees));
        }
        c->tracks.push_back(t);
    }
    return c;
}

TEST(AnimationClipFile, BrokenFilesAreRefusedNamingTheField) {
    const Json good = Json::parse(R"({"format": 1, "length": 1.0, "loop": true,
        "tracks": [{"bone": "Arm", "times": [0, 0.5, 1], "rotations": [[0,0,0,1],[0,0,0,1],[0,0,0,1]]}],
        "root": {"times": [0, 1], "positions": [[0, 0, 0], [0, 0, 1]]},
        "events": [{"time": 0.5, "name": "step"}]})");
    struct Case {
        const char* what;
        std::function<void(Json&)> edit;
        const char* error;
    } cases[] = {
        {"no length", [](Json& j) { j["length"] = 0; }, "length: expected the clip's length"},
        {"times back", [](Json& j) { j["tracks"][0]["times"][2] = 0.4; },
         "tracks[0].times[2]: times must increase"},
        {"time past the end", [](Json& j) { j["root"]["times"][1] = 1.5; },
         "root.times[1]: 1.500000 is outside the clip"},
        {"rotations short", [](Json& j) { j["tracks"][0]["rotations"].erase(0); },
         "tracks[0].rotations: 2 values for 3 key times"},
        {"long quaternion",
         [](Json& j) {
             j["tracks"][0]["rotations"][1] = {0, 0, 1, 1};
         },
         "tracks[0].rotations[1]: not a unit quaternion"},
        {"bad position",
         [](Json& j) {
             j["root"]["positions"][0] = {0, 0};
         },
         "root.positions[0]: expected [x, y, z]"},
        {"bone twice", [](Json& j) { j["tracks"].push_back(j["tracks"][0]); },
         "tracks[1].bone: bone \"Arm\" has two tracks"},
        {"no bone", [](Json& j) { j["tracks"][0].erase("bone"); }, "tracks[0].bone: expected"},
        {"nameless event", [](Json& j) { j["events"][0]["name"] = ""; },
         "events[0].name: expected the event's name"},
        {"loop not a flag", [](Json& j) { j["loop"] = 1; }, "loop: expected true or false"},
    };
    AnimationClip clip;
    std::string error;
    ASSERT_TRUE(parseAnimationClip(good.dump(), clip, error)) << error;
    for (const Case& c : cases) {
        Json j = good;
        c.edit(j);
        error.clear();
        EXPECT_FALSE(parseAnimationClip(j.dump(), clip, error)) << c.what;
        EXPECT_NE(error.find(c.error), std::string::npos) << c.what << ": " << error;
    }
    test::TempDir dir;
    fs::create_directories(dir.path() / "animations");
    std::ofstream(dir.path() / "animations" / "bad.anim.json") << "{\"format\": 1}";
    EXPECT_FALSE(loadAnimationClip(dir.path(), "bad", error));
    EXPECT_NE(error.find("bad.anim.json: length:"), std::string::npos) << error;
}

TEST(AnimationClipSampling, BetweenKeysLoopingAndHolding) {
    // Keys at 0 and 0.5 s of a 1 s clip: 0 to 90 degrees, then the looping clip turns back
    // to 0 over the rest, the other holds 90.
    const std::vector<std::pair<std::string, std::vector<Key>>> tracks{
        {"Arm", {{0.0f, 0.0f}, {0.5f, 90.0f}}}};
    auto looping = clipOf(1.0f, true, tracks), once = clipOf(1.0f, false, tracks);
    struct Case {
        const AnimationClip* clip;
        double playing;
        float degrees;
    } cases[] = {
        {looping.get(), 0.25, 45.0f}, {looping.get(), 0.5, 90.0f}, {looping.get(), 0.75, 45.0f},
        {looping.get(), 1.25, 45.0f}, {looping.get(), 3.5, 90.0f}, {once.get(), 0.25, 45.0f},
        {once.get(), 0.75, 90.0f},    {once.get(), 7.0, 90.0f},    {once.get(), -1.0, 0.0f},
    };
    for (const Case& c : cases) {
        const float t = c.clip->clipTime(c.playing);
        EXPECT_NEAR(zDegrees(c.clip->sample(c.clip->tracks[0], t)), c.degrees, 0.01f)
            << (c.clip->loop ? "looping" : "once") << " at " << c.playing;
    }
    // The blend takes the short way round: 170 to -170 degrees passes 180, not 0.
    const glm::quat mid = blendRotation(aboutZ(170.0f), aboutZ(-170.0f), 0.5f);
    EXPECT_NEAR(std::abs(zDegrees(mid)), 180.0f, 0.01f);
}

class SkeletalTest : public test::RuntimeTest {
  protected:
    void SetUp() override {
        RuntimeTest::SetUp();
        registerAnimationComponents();
        figure = rt->createObject("Figure");
        GameObject* root = rt->createObject("Root", figure);
        GameObject* hips = rt->createObject("Hips", root);
        rt->createObject("Thigh", hips);
        GameObject* spine = rt->createObject("Spine", hips);
        rt->createObject("Arm", spine);
        animator = figure->addComponent<SkeletalAnimator>();
    }
    void state(const char* name, std::shared_ptr<const AnimationClip> clip, bool upper = false) {
        SkeletalState s;
        s.name = name;
        s.clip = AssetRef<AnimationClip>(std::move(clip));
        s.upperBody = upper;
        animator->states.push_back(s);
    }
    float degreesOf(const char* bone) {
        return zDegrees(figure->findDescendant(bone)->localRotation);
    }
    GameObject* figure = nullptr;
    SkeletalAnimator* animator = nullptr;
};

TEST_F(SkeletalTest, ACrossFadeBlendsFromWhatWasShownWithoutAJump) {
    state("A", clipOf(1.0f, true, {{"Arm", {{0.0f, 0.0f}}}}));
    state("B", clipOf(1.0f, true, {{"Arm", {{0.0f, 90.0f}}}}));
    ASSERT_TRUE(animator->play("A", 0.0f));
    animator->advance(0.1f);
    EXPECT_NEAR(degreesOf("Arm"), 0.0f, 0.01f);
    animator->play("B", 0.2f);
    animator->advance(0.1f);  // half-way
    EXPECT_NEAR(degreesOf("Arm"), 45.0f, 0.01f);
    EXPECT_EQ(animator->baseState(), "B");
    // Back to A in mid-fade: it starts from the 45 degrees shown, not from 90 or 0.
    animator->play("A", 0.2f);
    animator->advance(0.0f);
    EXPECT_NEAR(degreesOf("Arm"), 45.0f, 0.01f);
    animator->advance(0.2f);
    EXPECT_NEAR(degreesOf("Arm"), 0.0f, 0.01f);
    // Playing the state that plays already goes on without a restart or a fade.
    animator->play("A", 0.2f);
    EXPECT_NEAR(animator->baseTime(), 0.2f, 1e-4f);
    EXPECT_FALSE(animator->play("Nope"));
    EXPECT_TRUE(Log::containsFragment(LogLevel::Error, "no state \"Nope\""));
}

TEST_F(SkeletalTest, AStateAddedInPlayFindsItsBonesAndOthersGoBackToRest) {
    figure->findDescendant("Arm")->localRotation = aboutZ(10.0f);  // the rest pose
    state("A", clipOf(1.0f, true, {{"Arm", {{0.0f, 60.0f}}}}));
    animator->play("A", 0.0f);
    animator->advance(0.1f);
    EXPECT_NEAR(degreesOf("Arm"), 60.0f, 0.01f);
    // Added by code while A plays: B turns the thigh, and the arm it has no track for goes
    // back to its rest, not to the pose A left it in.
    state("B", clipOf(1.0f, true, {{"Thigh", {{0.0f, 30.0f}}}}));
    ASSERT_TRUE(animator->play("B", 0.0f));
    animator->advance(0.1f);
    EXPECT_NEAR(degreesOf("Thigh"), 30.0f, 0.01f);
    EXPECT_NEAR(degreesOf("Arm"), 10.0f, 0.01f);
}

TEST_F(SkeletalTest, TheUpperLayerTurnsOnlyTheUpperBodyByItsWeight) {
    state("walk", clipOf(1.0f, true, {{"Thigh", {{0.0f, 40.0f}}}, {"Arm", {{0.0f, 0.0f}}}}));
    state("aim", clipOf(1.0f, true, {{"Thigh", {{0.0f, 80.0f}}}, {"Arm", {{0.0f, 80.0f}}}}), true);
    animator->play("walk", 0.0f);
    animator->playUpper("aim", 0.0f);
    animator->setUpperWeight(0.5f);
    animator->advance(0.1f);
    EXPECT_NEAR(degreesOf("Arm"), 40.0f, 0.01f);    // half-way to the aim
    EXPECT_NEAR(degreesOf("Thigh"), 40.0f, 0.01f);  // the legs walk on
    EXPECT_EQ(animator->upperState(), "aim");
    // Stopped, the weight eases out over the fade; then the layer is off.
    animator->stopUpper(0.2f);
    animator->advance(0.1f);
    EXPECT_NEAR(degreesOf("Arm"), 20.0f, 0.01f);
    animator->advance(0.15f);
    EXPECT_NEAR(degreesOf("Arm"), 0.0f, 0.01f);
    EXPECT_EQ(animator->upperState(), "");
}

TEST_F(SkeletalTest, EventsFireOncePerPassAndRootMotionMovesTheObject) {
    AssetDatabase assets(kSkinData);
    std::string error;
    auto bend = assets.load<AnimationClip>("bend", error);  // 1 s loop, Root 0 -> 1 m on z
    ASSERT_TRUE(bend) << error;
    figure->findDescendant("Hips")->name = "Lower";  // the clip turns "Upper"
    figure->findDescendant("Spine")->name = "Upper";
    state("bend", bend);
    int bent = 0;
    animator->setEventListener([&](std::string_view e) { bent += e == "Bent"; });
    animator->rootMotion = true;
    figure->localRotation = glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 1, 0));
    animator->play("bend", 0.0f);
    for (int i = 0; i < 26; ++i) animator->advance(0.1f);  // 2.6 s: events at 0.5, 1.5, 2.5
    EXPECT_EQ(bent, 3);
    // Forward in the clip is +z of the figure, which faces +x in the world.
    EXPECT_NEAR(figure->localPosition.x(), 2.6f, 1e-3f);
    EXPECT_NEAR(figure->localPosition.z(), 0.0f, 1e-3f);
    EXPECT_NEAR(figure->findDescendant("Root")->localPosition.z(), 0.0f, 1e-5f);

    // Without root motion the figure stays and the Root bone follows the track.
    animator->rootMotion = false;
    animator->advance(0.1f);  // 2.7 s: 0.7 of the way
    EXPECT_NEAR(figure->localPosition.x(), 2.6f, 1e-3f);
    EXPECT_NEAR(figure->findDescendant("Root")->localPosition.z(), 0.7f, 1e-3f);
}

TEST_F(SkeletalTest, TheAnimatorsStatesPlayTheirClips) {
    state("idle", clipOf(1.0f, true, {{"Arm", {{0.0f, 0.0f}}}}));
    // Found by its clip's name, "walk": the Animator's state is named otherwise.
    auto walk = std::make_shared<AnimationClip>(*clipOf(1.0f, true, {{"Arm", {{0.0f, 30.0f}}}}));
    walk->name = "walk";
    state("stride", walk);
    state("typing", clipOf(1.0f, true, {{"Arm", {{0.0f, 90.0f}}}}), true);
    auto* machine = figure->addComponent<Animator>();
    machine->parameters = {{"walking", AnimatorParameterType::Trigger, 0, 0, false},
                           {"typing", AnimatorParameterType::Trigger, 0, 0, false},
                           {"stop", AnimatorParameterType::Trigger, 0, 0, false}};
    machine->states = {{"idle", "", 1.0f, 1.0f, true},
                       {"Walking", "walk", 1.0f, 1.0f, true},
                       {"typing", "", 1.0f, 1.0f, true}};
    machine->transitions = {{"idle", "Walking", {{"walking", AnimatorConditionMode::If, 0}}},
                            {"", "typing", {{"typing", AnimatorConditionMode::If, 0}}},
                            {"", "idle", {{"stop", AnimatorConditionMode::If, 0}}}};
    animator->fadeTime = 0.1f;
    frames(3);
    EXPECT_EQ(animator->baseState(), "idle");
    machine->setTrigger("walking");
    advance(0.5);
    EXPECT_EQ(machine->currentState(), "Walking");
    EXPECT_EQ(animator->baseState(), "stride");
    EXPECT_NEAR(degreesOf("Arm"), 30.0f, 0.01f);
    // An upper-body state over the walk, and out again when the machine moves on.
    machine->setTrigger("typing");
    advance(0.5);
    EXPECT_EQ(animator->upperState(), "typing");
    EXPECT_EQ(animator->baseState(), "stride");
    EXPECT_NEAR(degreesOf("Arm"), 90.0f, 0.01f);
    machine->setTrigger("stop");
    advance(0.5);
    EXPECT_EQ(animator->upperState(), "");
    EXPECT_EQ(animator->baseState(), "idle");
    EXPECT_NEAR(degreesOf("Arm"), 0.0f, 0.01f);
}

TEST_F(SkeletalTest, ChecksNameTheStateAndTheMissingBone) {
    state("walk", clipOf(1.0f, true, {{"Tail", {{0.0f, 0.0f}}}}));
    state("walk", nullptr, true);
    animator->defaultState = "run";
    animator->upperBodyBone = "Chest";
    std::vector<std::string> problems;
    animator->validate(problems);
    const std::vector<std::string> expected{
        "states[0].clip: clip \"\" moves bone \"Tail\", not found below this object",
        "states[1].name: state \"walk\" declared twice",
        "states[1].clip: no clip",
        "defaultState: no state \"run\"",
        "upperBodyBone: no bone \"Chest\" below this object",
    };
    EXPECT_EQ(problems, expected);
}

}  // namespace
}  // namespace dusk
