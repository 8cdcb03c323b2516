// The capsule mover in a small test level: walls, ledges, steps, slopes and a low ceiling.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "engine/physics/physics_world.h"

namespace dusk {
namespace {

constexpr float frame = 1.0f / 30.0f;
constexpr float skin = 0.08f;
constexpr float radius = 0.5f;
// Where the feet rest above a floor: the skin (and under a millimetre that a sweep stops
// short, within the tolerances below).
constexpr float restHeight = skin;
// The mover's reach past the real capsule, sideways: radius plus skin.
constexpr float reach = radius + skin;

// Floor top at y = 0 everywhere. Areas, kept apart along z:
//   z =   0: a wall whose face is at x = 5;
//   z = -40: a slab whose underside is at y = 1.5 over x in 2..8;
//   z =  40: a platform 1 high whose edge is at x = 2;
//   z =  20: a 30 degree ramp (a triangle mesh) rising along +x from x = 0;
//   z =  30: a 60 degree ramp rising along +x from x = 0.
class MoverLevel : public ::testing::Test {
  protected:
    void SetUp() override {
        box({0, -0.5f, 0}, {400, 1, 400});
        box({5.5f, 2, 0}, {1, 4, 20});
        box({5, 2, -40}, {6, 1, 6});
        box({0, 0.5f, 40}, {4, 1, 4});
        ramp(20, 30.0f);
        ramp(30, 60.0f);
    }

    ColliderId box(glm::vec3 centre, glm::vec3 size, Motion motion = Motion::Static,
                   bool trigger = false) {
        ColliderDesc d;
        d.shape = Shape::box(size);
        d.position = centre;
        d.motion = motion;
        d.trigger = trigger;
        d.body.useGravity = false;
        return world.addCollider(d);
    }

    // A ramp 8 wide in z, rising along +x from the floor at x = 0 to 6 units long.
    void ramp(float z, float degrees) {
        const float length = 6.0f;
        const float rise = length * std::tan(glm::radians(degrees));
        auto mesh = std::make_shared<TriangleMesh>();
        mesh->vertices = {{0, 0, z - 4},         {0, 0, z + 4},      {length, rise, z + 4},
                          {length, rise, z - 4}, {length, 0, z - 4}, {length, 0, z + 4}};
        mesh->indices = {0, 1, 2, 0, 2, 3, 3, 2, 5, 3, 5, 4};
        ColliderDesc d;
        d.shape = Shape::triangles(mesh);
        world.addCollider(d);
    }

    MoverId player(glm::vec3 feet) {
        MoverDesc d;
        d.position = feet + glm::vec3(0, restHeight, 0);
        MoverId m = world.addMover(d);
        world.move(m, {0, -0.05f, 0}, frame);
        return m;
    }

    // Walks at `velocity` (units per second) with the steady downward push a player keeps
    // while grounded; returns the flags of the last frame.
    CollisionFlags walk(MoverId m, glm::vec3 velocity, int frames) {
        CollisionFlags flags;
        for (int i = 0; i < frames; ++i) {
            flags = world.move(m, velocity * frame, frame);
            lowest = std::min(lowest, world.position(m).y);
        }
        return flags;
    }

    PhysicsWorld world;
    float lowest = 1e9f;  // the lowest the feet have been while walking
};

TEST_F(MoverLevel, StopsAtAWallAndSlidesAlongIt) {
    MoverId m = player({0, 0, 0});
    ASSERT_TRUE(world.grounded(m));
    CollisionFlags last = walk(m, {4, -1, 0}, 60);
    glm::vec3 p = world.position(m);
    EXPECT_NEAR(p.x, 5 - reach, 0.005f);
    EXPECT_NEAR(p.y, restHeight, 0.002f);
    EXPECT_TRUE(last.sides);
    EXPECT_TRUE(last.below);
    EXPECT_NEAR(world.velocity(m).x, 0, 0.01f);

    // Pushing diagonally into the wall keeps the mover at it while it slides along.
    const float z0 = p.z;
    last = walk(m, {3, -1, 4}, 30);
    p = world.position(m);
    EXPECT_NEAR(p.x, 5 - reach, 0.005f);
    EXPECT_NEAR(p.z - z0, 4 * 30 * frame, 0.05f);
    EXPECT_TRUE(last.sides);
    EXPECT_NEAR(world.velocity(m).z, 4, 0.05f);
    EXPECT_GE(lowest, skin - 1e-4f);  // never sank into the floor
}

TEST_F(MoverLevel, DoesNotPassThroughAThinWallAtRunSpeed) {
    // 5 cm thick: at 8 units per second a frame moves more than five times that.
    box({3, 1, -80}, {0.05f, 2, 40});
    for (float degrees : {0.0f, 30.0f, 60.0f, 80.0f}) {
        SCOPED_TRACE(degrees);
        MoverId m = player({0, 0, -80});
        const float a = glm::radians(degrees);
        walk(m, {8 * std::cos(a), -2, 8 * std::sin(a)}, 45);
        EXPECT_LT(world.position(m).x, 3 - 0.025f - reach + 0.005f);
        EXPECT_GE(world.position(m).y, restHeight - 0.002f);
        world.removeMover(m);
    }
}

TEST_F(MoverLevel, StepsUpOnlyWhatTheStepOffsetAllows) {
    struct Case {
        float height;
        bool climbs;
    };
    const Case cases[] = {{0.1f, true}, {0.28f, true}, {0.35f, false}, {0.6f, false}};
    float z = 100;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.height);
        box({4, c.height / 2, z}, {4, c.height, 4});  // its near face at x = 2
        for (float speed : {1.0f, 4.0f}) {
            SCOPED_TRACE(speed);
            MoverId m = player({0, 0, z});
            walk(m, {speed, -1, 0}, static_cast<int>(4 / speed / frame));
            const glm::vec3 p = world.position(m);
            if (c.climbs) {
                EXPECT_GT(p.x, 3);
                EXPECT_NEAR(p.y, c.height + restHeight, 0.003f);
                EXPECT_TRUE(world.grounded(m));
            } else {
                EXPECT_LT(p.x, 2);
                EXPECT_NEAR(p.y, restHeight, 0.003f);
            }
            world.removeMover(m);
        }
        z += 6;
    }
}

TEST_F(MoverLevel, FallsOffALedgeAndLandsInTheRightFrames) {
    MoverId m = player({0, 1, 40});
    ASSERT_TRUE(world.grounded(m));
    const float gravity = 20;
    float vy = -1;  // what a player controller keeps pushing with on the ground
    int takeOff = -1, landing = -1;
    float yBeforeLanding = 0, fallThisFrame = 0;
    for (int i = 0; i < 120 && landing < 0; ++i) {
        const bool wasGrounded = world.grounded(m);
        if (!wasGrounded) vy -= gravity * frame;
        const glm::vec3 before = world.position(m);
        world.move(m, glm::vec3(3, vy, 0) * frame, frame);
        const glm::vec3 after = world.position(m);
        if (before.x + 3 * frame <= 2) {
            // The capsule's axis is still over the platform.
            EXPECT_TRUE(world.grounded(m)) << "frame " << i;
        }
        if (takeOff < 0 && !world.grounded(m)) takeOff = i;
        if (takeOff >= 0 && i > takeOff && world.grounded(m)) {
            landing = i;
            yBeforeLanding = before.y;
            fallThisFrame = -vy * frame;
        }
        if (takeOff >= 0 && landing < 0) {
            // In the air it moves exactly as told.
            EXPECT_NEAR(after.y - before.y, vy * frame, 1e-5f) << "frame " << i;
            EXPECT_NEAR(world.velocity(m).y, vy, 1e-3f);
        }
    }
    ASSERT_GE(takeOff, 0);
    ASSERT_GE(landing, 0);
    // It leaves the ground once its round bottom has rolled off the rim, not before the
    // axis passes the edge and not after the capsule is clear of it.
    const float xAtTakeOff = 3 * frame * static_cast<float>(takeOff + 1);
    EXPECT_GT(xAtTakeOff, 2);
    EXPECT_LE(xAtTakeOff, 2 + reach + 3 * frame);
    // It lands in the frame whose fall reaches the floor (feeling it 2 cm early at most).
    EXPECT_NEAR(world.position(m).y, restHeight, 0.002f);
    EXPECT_GT(yBeforeLanding - restHeight, 0.02f);
    EXPECT_LE(yBeforeLanding - fallThisFrame, restHeight + 0.02f);
}

TEST_F(MoverLevel, CrouchesUnderALowCeilingKeepingItsFeetDown) {
    MoverId standing = player({0, 0, -38});
    CollisionFlags flags = walk(standing, {4, -1, 0}, 30);
    EXPECT_LT(world.position(standing).x, 2);  // the slab's side stops a standing capsule
    EXPECT_TRUE(flags.sides);
    world.removeMover(standing);

    MoverId m = player({0, 0, -40});
    MoverSettings crouched = world.moverSettings(m);
    crouched.height = 1;
    crouched.centre = {0, 0.5f, 0};
    world.setMoverSettings(m, crouched);
    walk(m, {4, -1, 0}, 30);
    const glm::vec3 p = world.position(m);
    EXPECT_GT(p.x, 3.9f);
    EXPECT_NEAR(p.y, restHeight, 0.002f);
    EXPECT_TRUE(world.grounded(m));
    // The capsule's top is one unit above the feet.
    auto top = world.rayCast(p + glm::vec3(0, 1.4f, 0), {0, -1, 0}, 1.0f);
    ASSERT_TRUE(top);
    EXPECT_EQ(top->collider, world.moverCollider(m));
    EXPECT_NEAR(top->point.y, p.y + 1, 0.002f);

    // The head-room ray from the feet finds the slab, so the player can not stand here...
    auto headRoom = world.rayCast(p, {0, 1, 0}, 2.2f);
    ASSERT_TRUE(headRoom);
    EXPECT_NEAR(headRoom->distance, 1.5f - p.y, 0.001f);
    EXPECT_NE(headRoom->collider, world.moverCollider(m));
    // ...but can once out in the open again.
    walk(m, {4, -1, 0}, 45);
    EXPECT_FALSE(world.rayCast(world.position(m), {0, 1, 0}, 2.2f));
}

TEST_F(MoverLevel, ACrouchedCapsuleFitsUnderACeilingBelowItsStepHeight) {
    // Lifted by its step offset a crouched capsule would not fit under these; level it does.
    for (float underside : {1.25f, 1.35f, 1.45f}) {
        SCOPED_TRACE(underside);
        const float z = -60.0f - underside * 10.0f;
        box({5, underside + 0.5f, z}, {6, 1, 6});
        MoverId m = player({0, 0, z});
        MoverSettings crouched = world.moverSettings(m);
        crouched.height = 1;
        crouched.centre = {0, 0.5f, 0};
        world.setMoverSettings(m, crouched);
        walk(m, {4, -1, 0}, 30);
        EXPECT_GT(world.position(m).x, 3.5f);  // under the slab, which starts at x = 2
        EXPECT_NEAR(world.position(m).y, restHeight, 0.002f);
        world.removeMover(m);
    }
}

TEST_F(MoverLevel, WalksSlopesWithoutLeavingTheGround) {
    MoverId m = player({-1, 0, 20});
    std::vector<float> heights;
    for (int i = 0; i < 30; ++i) {
        world.move(m, glm::vec3(4, -1, 0) * frame, frame);
        EXPECT_TRUE(world.grounded(m)) << "up, frame " << i;
        heights.push_back(world.position(m).y);
    }
    // On the ramp it climbs by the same amount each frame: no bumps.
    const float rise = 4 * frame * std::tan(glm::radians(30.0f));
    for (std::size_t i = 15; i < heights.size(); ++i) {
        EXPECT_NEAR(heights[i] - heights[i - 1], rise, 0.01f) << "frame " << i;
    }

    // Standing on it, pushed down every frame, it stays put.
    const glm::vec3 still = world.position(m);
    walk(m, {0, -1, 0}, 60);
    EXPECT_NEAR(glm::length(world.position(m) - still), 0, 1e-3f);
    EXPECT_TRUE(world.grounded(m));

    // Walking down at run speed it stays on the ground too.
    for (int i = 0; i < 20; ++i) {
        world.move(m, glm::vec3(-8, -1, 0) * frame, frame);
        EXPECT_TRUE(world.grounded(m)) << "down, frame " << i;
    }
}

TEST_F(MoverLevel, DoesNotClimbASlopeSteeperThanItsLimit) {
    for (float speed : {1.0f, 4.0f, 8.0f}) {
        SCOPED_TRACE(speed);
        MoverId m = player({-1, 0, 30});
        walk(m, {speed, -1, 0}, 60);
        EXPECT_LT(world.position(m).y, 0.3f);
        EXPECT_LT(world.position(m).x, 0.5f);
        world.removeMover(m);
    }
}

TEST_F(MoverLevel, PassesWhatItMustNotStopAt) {
    struct Case {
        const char* what;
        Motion motion;
        bool trigger;
        bool ignored;
    };
    const Case cases[] = {{"ignored box", Motion::Static, false, true},
                          {"trigger", Motion::Static, true, false},
                          {"rigid body", Motion::Dynamic, false, false}};
    float z = 60;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ColliderId obstacle = box({3, 1, z}, {1, 2, 4}, c.motion, c.trigger);
        MoverId m = player({0, 0, z});
        if (c.ignored) world.setIgnoreCollision(world.moverCollider(m), obstacle, true);
        walk(m, {4, -1, 0}, 45);
        EXPECT_GT(world.position(m).x, 5);
        z += 6;
    }
    // Without the ignore, the same box stops it.
    box({3, 1, z}, {1, 2, 4});
    MoverId m = player({0, 0, z});
    walk(m, {4, -1, 0}, 45);
    EXPECT_NEAR(world.position(m).x, 2.5f - reach, 0.005f);
}

TEST_F(MoverLevel, JumpsIntoACeilingAndReportsIt) {
    box({0, 3, -60}, {4, 1, 4});  // underside at 2.5
    MoverId m = player({0, 0, -60});
    const CollisionFlags flags = world.move(m, {0, 1, 0}, frame);
    EXPECT_TRUE(flags.above);
    EXPECT_FALSE(world.grounded(m));
    EXPECT_NEAR(world.position(m).y + 2, 2.5f - skin - 0.001f, 0.002f);
}

TEST_F(MoverLevel, IsPushedOutWhenAKinematicColliderMovesIntoIt) {
    MoverId m = player({0, 0, -100});
    ColliderId door = box({2, 1, -100}, {1, 2, 4}, Motion::Kinematic);
    world.setPlacement(door, {0.6f, 1, -100}, glm::quat(1, 0, 0, 0));  // face now at x = 0.1
    world.move(m, {0, -0.01f, 0}, frame);
    EXPECT_NEAR(world.position(m).x, 0.1f - reach, 0.005f);
}

TEST(MoverSettingsCheck, RejectsBadValuesWithAMessage) {
    PhysicsWorld world;
    MoverDesc d;
    d.settings.radius = -1;
    EXPECT_FALSE(world.addMover(d));
    EXPECT_NE(PhysicsWorld::validate(d.settings).find("radius"), std::string::npos);
    d.settings = {};
    MoverId m = world.addMover(d);
    MoverSettings bad = d.settings;
    bad.slopeLimit = 120;
    world.setMoverSettings(m, bad);
    EXPECT_EQ(world.moverSettings(m).slopeLimit, 45);
    world.move(m, {NAN, 0, 0}, frame);
    EXPECT_EQ(world.position(m), d.position);
    // Sizes and moves the world can not hold.
    bad = d.settings;
    bad.radius = 1e30f;
    EXPECT_NE(PhysicsWorld::validate(bad).find("beyond the world's limit"), std::string::npos);
    world.setMoverSettings(m, bad);
    EXPECT_EQ(world.moverSettings(m).radius, d.settings.radius);
    world.move(m, {1e30f, 0, 0}, frame);
    EXPECT_EQ(world.position(m), d.position);
    world.setPosition(m, {0, 0, -1e30f});
    EXPECT_EQ(world.position(m), d.position);
}

}  // namespace
}  // namespace dusk
