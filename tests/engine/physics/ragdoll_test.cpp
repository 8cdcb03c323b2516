// A ragdoll on a bare skeleton standing on a floor: it falls and comes to rest on the floor
// within two seconds whatever starts it, without sinking, stretching or flying apart; a push
// moves it the way it points; knees and elbows bend only their own way; a character walks
// through it without shoving it; stopped, it lies as it fell; a figure short of bones says
// which ones.
#include "engine/physics/ragdoll.h"

#include <gtest/gtest.h>

#include <cmath>
#include <glm/geometric.hpp>

#include "engine/core/log.h"
#include "tests/engine/physics/figure_fixture.h"
#include "tests/engine/physics/physics_test_support.h"

namespace dusk::test {
namespace {

// Drops a skeleton figure onto a flat floor, lets it fall as a ragdoll and measures the result
// from bone positions and body velocities as frames pass. Each test builds a figure, starts it
// with fall(), steps the runtime and then checks limits on speed, height, stretch or bend. The
// bone list is shared by the helpers and holds only the latest figure, so tests that loop over
// cases build a new one each time and deactivate the old one to clear the space.
class RagdollTest : public PhysicsTest {
  protected:
    // The base set-up comes first because the floor is created in its scene. The slab is 1 thick
    // and centred at y = -0.5, so its top lies at y = 0 and a bone's y reads directly as its
    // height above the floor.
    void SetUp() override {
        PhysicsTest::SetUp();
        GameObject* floor = scene->createObject("Floor");
        floor->localPosition = {0, -0.5f, 0};
        floor->addComponent<BoxCollider>()->setSize({40, 1, 40});
    }
    // Overwrites `bones`, so boneNamed() and bendAlong() no longer see an earlier figure. Names in
    // `without` are passed on to the skeleton builder, which is how a test gets an incomplete
    // figure.
    Ragdoll* figure(const std::vector<std::string>& without = {}) {
        GameObject* f = scene->createObject("Figure");
        bones = addSkeleton(*f, without);
        return f->addComponent<Ragdoll>();
    }
    // Gives null for a name the current skeleton lacks. The callers here dereference the result
    // directly, so they must ask only for bones that were built.
    GameObject* boneNamed(const std::string& name) const {
        for (GameObject* b : bones)
            if (b->name == name) return b;
        return nullptr;
    }
    // Needs a ragdoll that is falling, since each named body is dereferenced. Only linear speed
    // counts; a body spinning on the spot reads as still.
    float fastestBody(const Ragdoll& r) const {
        float most = 0;
        for (const char* name : {"Hips", "Chest", "Head", "UpperArmL", "ForearmL", "UpperArmR",
                                 "ForearmR", "ThighL", "ShinL", "ThighR", "ShinR"})
            most = std::max(most, glm::length(r.rigidbody(name)->velocity()));
        return most;
    }
    // Sideways bend of a limb's lower half against the way its upper half points, along `way`.
    float bendAlong(const char* upper, const char* lower, const char* end, glm::vec3 way) const {
        const glm::vec3 a = boneNamed(upper)->position(), b = boneNamed(lower)->position(),
                        c = boneNamed(end)->position();
        const glm::vec3 u = glm::normalize(b - a), l = glm::normalize(c - b);
        // Removing the part of `l` that runs along `u` leaves the sideways part. A straight limb
        // gives 0; a thigh pointing down (0, -1, 0) with its shin pointing back (0, 0, -1) gives
        // -1 along a front of (0, 0, 1).
        return glm::dot(l - u * glm::dot(l, u), way);
    }
    std::vector<GameObject*> bones;
};

TEST_F(RagdollTest, FallsAndComesToRestOnTheFloorWithinTwoSecondsInOnePiece) {
    struct Case {
        const char* what;
        glm::vec3 velocity;
        HitImpact hit;
    };
    const Case cases[] = {
        {"standing still", {0, 0, 0}, {}},
        {"running", {0, 0, 4.5f}, {}},
        {"shot in the chest", {0, 0, 0}, {HitImpact::Kind::Point, {0, 1.35f, 0.2f}, {0, 0, -10}}},
        {"shot in the head while running",
         {2, 0, 3},
         {HitImpact::Kind::Point, {0, 1.7f, 0.1f}, {0, 0, -10}}},
        {"in a blast", {0, 0, 0}, {HitImpact::Kind::Blast, {1, 0, 1}, {-600, 300, -600}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Ragdoll* r = figure();
        ASSERT_TRUE(r->fall(c.velocity, c.hit));
        EXPECT_EQ(r->bodyCount(), 11u);
        float lowest = 10;
        float stretched = 0;
        for (int frame = 0; frame < 120; ++frame) {  // two seconds
            frames(1);
            for (GameObject* b : bones) {
                const glm::vec3 p = b->position();
                ASSERT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
                lowest = std::min(lowest, p.y);
            }
            for (const FigureBone& fb : figureBones()) {
                // An empty parent name means there is no length to measure. Bones hanging directly
                // from Root are skipped too, so only the distances between the other bones are
                // held to their rest length.
                if (!*fb.parent || std::string(fb.parent) == "Root") continue;
                const float now =
                    glm::distance(boneNamed(fb.name)->position(), boneNamed(fb.parent)->position());
                // Keeps the worst difference of the whole fall, and the absolute value makes a
                // joint pressed together count like one pulled apart.
                stretched = std::max(stretched, std::abs(now - restLength(fb)));
            }
        }
        EXPECT_LT(fastestBody(*r), 0.4f) << "still moving after two seconds";
        EXPECT_GT(lowest, -0.03f) << "a bone sank into the floor";
        EXPECT_LT(stretched, 0.04f) << "the skeleton stretched at a joint";
        // The pose at rest is judged apart from the fall: `lowest` may dip 0.03 below the floor in
        // passing, while here each bone except Root must end above it.
        float highest = -10, lowestAtRest = 10;
        for (GameObject* b : bones) {
            highest = std::max(highest, b->position().y);
            if (b->name != "Root") lowestAtRest = std::min(lowestAtRest, b->position().y);
        }
        EXPECT_LT(highest, 0.6f) << "it did not fall down";
        EXPECT_GT(lowestAtRest, 0.0f) << "it rests partly in the floor";
        const glm::vec3 hips = boneNamed("Hips")->position();
        EXPECT_LT(glm::length(glm::vec2(hips.x, hips.z)), 6.0f) << "it flew off";
        r->object().setActive(false);  // out of the next case's way
    }
}

TEST_F(RagdollTest, FallsTheWayTheKillingShotPushesIt) {
    for (const glm::vec3 way :
         {glm::vec3(0, 0, -1), glm::vec3(0, 0, 1), glm::vec3(1, 0, 0), glm::vec3(-1, 0, 0)}) {
        SCOPED_TRACE(testing::Message() << "pushed along " << way.x << ", " << way.z);
        Ragdoll* r = figure();
        ASSERT_TRUE(r->fall({0, 0, 0}, {HitImpact::Kind::Point, {0, 1.35f, 0}, way * 10.0f}));
        advance(1.5);
        const glm::vec3 head = boneNamed("Head")->position();
        // The projection on `way` gives one test for all four directions: pushed along (-1, 0, 0),
        // a head at x = -0.9 scores 0.9 and passes, while one at x = 0.9 scores -0.9 and fails.
        EXPECT_GT(glm::dot(head, way), 0.6f);
        r->object().setActive(false);
    }
}

TEST_F(RagdollTest, KneesAndElbowsBendOnlyTheirOwnWay) {
    // Shot from behind, from the front and from the side, the limbs fold as they land.
    for (const glm::vec3 push : {glm::vec3(0, 0, 15), glm::vec3(0, 0, -15), glm::vec3(15, 0, 0)}) {
        SCOPED_TRACE(testing::Message() << "pushed along " << push.x << ", " << push.z);
        Ragdoll* r = figure();
        ASSERT_TRUE(r->fall({0, 0, 0}, {HitImpact::Kind::Point, {0, 1.2f, 0}, push}));
        float worstKnee = 0, worstElbow = 0;
        for (int frame = 0; frame < 120; ++frame) {
            frames(1);
            // Read again each frame because the figure turns as it tumbles. Knees are judged
            // against the front of the hips, elbows against that of the chest, as the two can
            // twist apart.
            const glm::vec3 front = boneNamed("Hips")->rotation() * glm::vec3(0, 0, 1);
            const glm::vec3 chestFront = boneNamed("Chest")->rotation() * glm::vec3(0, 0, 1);
            for (const char* side : {"L", "R"}) {
                const std::string s = side;
                // Forward is the wrong way for a knee, so a proper fold is negative and never
                // raises the maximum, which starts at 0.
                worstKnee =
                    std::max(worstKnee, bendAlong(("Thigh" + s).c_str(), ("Shin" + s).c_str(),
                                                  ("Foot" + s).c_str(), front));
                // The sign is flipped because an elbow folds forwards; only a backward bend comes
                // out positive.
                worstElbow = std::max(worstElbow,
                                      -bendAlong(("UpperArm" + s).c_str(), ("Forearm" + s).c_str(),
                                                 ("Hand" + s).c_str(), chestFront));
            }
        }
        // A little give past straight is a soft limit; the wrong way round bends all the way.
        EXPECT_LT(worstKnee, 0.25f) << "a knee bent forwards";
        // The measure is at most the sine of the bend, so 0.25 stands for about 14 degrees
        // straight along the tested axis.
        EXPECT_LT(worstElbow, 0.25f) << "an elbow bent backwards";
        r->object().setActive(false);
    }
}

TEST_F(RagdollTest, ALaterBlastFlingsItWithoutTearingItApart) {
    // As a grenade pushes every body in reach: a hard shove on each, away from the centre.
    Ragdoll* r = figure();
    ASSERT_TRUE(r->fall({0, 0, 0}));
    advance(0.5);
    const glm::vec3 centre = boneNamed("Hips")->position() + glm::vec3(0.5f, -0.3f, 0.5f);
    for (const char* name : {"Hips", "Chest", "Head", "UpperArmL", "ForearmL", "UpperArmR",
                             "ForearmR", "ThighL", "ShinL", "ThighR", "ShinR"}) {
        Rigidbody* b = r->rigidbody(name);
        const glm::vec3 away = glm::normalize(b->object().position() - centre);
        // `away` has length 1, so with the lift added the impulse lies between 450 (straight down)
        // and 1350 (straight up).
        b->addForce((away + glm::vec3(0, 0.5f, 0)) * 900.0f, ForceMode::Impulse);
    }
    float stretched = 0;
    for (int frame = 0; frame < 150; ++frame) {
        frames(1);
        if (frame < 30) continue;  // the first moments may pull a joint; it must come back
        for (const FigureBone& fb : figureBones()) {
            if (!*fb.parent || std::string(fb.parent) == "Root") continue;
            const float now =
                glm::distance(boneNamed(fb.name)->position(), boneNamed(fb.parent)->position());
            stretched = std::max(stretched, std::abs(now - restLength(fb)));
        }
    }
    EXPECT_LT(stretched, 0.05f);
    const glm::vec3 hips = boneNamed("Hips")->position();
    EXPECT_GT(hips.y, 0.0f);
    EXPECT_LT(hips.y, 0.5f);
    EXPECT_LT(glm::length(glm::vec2(hips.x, hips.z)), 12.0f) << "flung too far";
}

TEST_F(RagdollTest, ACharacterWalksThroughItWithoutShovingIt) {
    Ragdoll* r = figure();
    ASSERT_TRUE(r->fall({0, 0, 0}));
    // Lets the body settle first, so that the speeds measured later can be put down to the walker.
    advance(2.0);
    GameObject* walker = scene->createObject("Walker");
    walker->localPosition = {-3, 0, 0.3f};
    auto* cc = walker->addComponent<CharacterController>();
    cc->setCentre({0, 0.9f, 0});
    cc->setHeight(1.8f);
    cc->setRadius(0.4f);
    walker->addComponent<Walker>()->velocity = {3, 0, 0};
    const glm::vec3 hipsBefore = boneNamed("Hips")->position();
    float fastest = 0;
    for (int frame = 0; frame < 120; ++frame) {
        frames(1);
        fastest = std::max(fastest, fastestBody(*r));
    }
    // From x = -3 at 3 units per second, two free seconds end at x = 3; the limit allows half a
    // unit of delay.
    EXPECT_GT(walker->position().x, 2.5f) << "the body stopped the walker";
    EXPECT_LT(fastest, 0.5f) << "the walker shoved the body";
    // The peak speed catches a brief shove, and this distance catches a slow slide that stays
    // under the speed limit.
    EXPECT_LT(glm::distance(boneNamed("Hips")->position(), hipsBefore), 0.05f);
}

TEST_F(RagdollTest, StoppedItLiesAsItFellWithNothingLeftInTheWorld) {
    Ragdoll* r = figure();
    PhysicsWorld& world = scene->system<PhysicsScene>()->world();
    // Counted before the fall so that the floor's collider is included and only the ragdoll's own
    // are compared.
    const std::size_t before = world.colliderCount();
    ASSERT_TRUE(r->fall({0, 0, 1}));
    EXPECT_EQ(world.colliderCount(), before + 11);
    // Ten joints are just enough to link eleven bodies into one tree without a loop.
    EXPECT_EQ(world.jointCount(), 10u);
    advance(1.0);
    r->stop();
    frames(1);
    std::vector<glm::vec3> pose;
    for (GameObject* b : bones) pose.push_back(b->position());
    EXPECT_FALSE(r->simulating());
    EXPECT_EQ(r->bodyCount(), 0u);
    EXPECT_EQ(world.colliderCount(), before);
    EXPECT_EQ(world.jointCount(), 0u);
    EXPECT_EQ(r->object().childCount(), 1u) << "only the skeleton's root is left";
    advance(1.0);
    // Compared exactly, with no tolerance: once stopped, nothing may move a bone even slightly
    // during the further second.
    for (std::size_t i = 0; i < bones.size(); ++i)
        EXPECT_EQ(bones[i]->position(), pose[i]) << bones[i]->name;
}

TEST_F(RagdollTest, AFigureWithoutTheBonesSaysWhichAndStaysAsItIs) {
    Ragdoll* r = figure({"ShinR", "Head"});
    // Cleared after the figure is built, so the message found below must come from the failed
    // fall.
    Log::clearLines();
    EXPECT_FALSE(r->fall({0, 0, 0}));
    EXPECT_TRUE(
        Log::containsFragment(LogLevel::Error, "Figure: the figure has no bone Head, ShinR"));
    EXPECT_FALSE(r->simulating());
    EXPECT_EQ(r->bodyCount(), 0u);
    EXPECT_EQ(scene->system<PhysicsScene>()->world().jointCount(), 0u);
}

}  // namespace
}  // namespace dusk::test
