// Rigid bodies under forces, torques and gravity, and the world's determinism.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/physics/physics_world.h"

namespace dusk {
namespace {

constexpr float step = 0.02f;

ColliderId ball(PhysicsWorld& world, glm::vec3 at, float mass, bool gravity) {
    ColliderDesc d;
    d.shape = Shape::sphere(0.5f);
    d.position = at;
    d.motion = Motion::Dynamic;
    d.body.mass = mass;
    d.body.useGravity = gravity;
    d.body.angularDamping = 0;
    return world.addCollider(d);
}

TEST(RigidBody, MovesByTheRightAmountUnderEachForceMode) {
    // Bullet integrates velocity first, then position: after n steps of a steady
    // acceleration a the body has gone a * dt^2 * n (n + 1) / 2.
    struct Case {
        const char* what;
        ForceMode mode;
        glm::vec3 push;
        bool everyStep;
        float distance;  // after 50 steps, for a body of mass 2
    };
    const float n = 50;
    const Case cases[] = {
        {"force", ForceMode::Force, {10, 0, 0}, true, 5 * step * step * n * (n + 1) / 2},
        {"acceleration",
         ForceMode::Acceleration,
         {5, 0, 0},
         true,
         5 * step * step * n * (n + 1) / 2},
        {"impulse", ForceMode::Impulse, {4, 0, 0}, false, 2 * step * n},
        {"velocity change", ForceMode::VelocityChange, {2, 0, 0}, false, 2 * step * n},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PhysicsWorld world;
        ColliderId b = ball(world, {0, 0, 0}, 2, false);
        for (int i = 0; i < 50; ++i) {
            if (c.everyStep || i == 0) world.addForce(b, c.push, c.mode);
            world.step(step);
        }
        EXPECT_NEAR(world.placement(b).position.x, c.distance, 1e-3f);
        EXPECT_NEAR(world.placement(b).position.y, 0, 1e-6f);
    }
}

TEST(RigidBody, PushesAndTurnsInItsOwnAxes) {
    PhysicsWorld world;
    ColliderId b = ball(world, {0, 0, 0}, 1, false);
    // Turned a quarter about y, the body's own +x is the world's -z.
    world.setPlacement(b, {0, 0, 0}, glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 1, 0)));
    world.addForce(b, {3, 0, 0}, ForceMode::Impulse, Space::Local);
    const glm::vec3 v = world.linearVelocity(b);
    EXPECT_NEAR(v.x, 0, 1e-5f);
    EXPECT_NEAR(v.z, -3, 1e-5f);

    // A solid ball of mass 1 and radius 0.5 has an inertia of 0.1: a torque of 1 for one
    // step gives 0.2 radians per second.
    world.addTorque(b, {1, 0, 0}, ForceMode::Force, Space::Local);
    world.step(step);
    const glm::vec3 w = world.angularVelocity(b);
    EXPECT_NEAR(w.z, -0.2f, 1e-4f);
    EXPECT_NEAR(w.x, 0, 1e-4f);
}

TEST(RigidBody, APushOffCentreAlsoTurnsIt) {
    PhysicsWorld world;
    ColliderId b = ball(world, {0, 0, 0}, 1, false);
    // An impulse of 1 along x at the top of the ball: 1 unit per second forward, and a turn
    // of r x J / I = (0, 0.5, 0) x (1, 0, 0) / 0.1 = (0, 0, -5) radians per second.
    world.addForceAtPoint(b, {1, 0, 0}, {0, 0.5f, 0}, ForceMode::Impulse);
    EXPECT_NEAR(glm::length(world.linearVelocity(b) - glm::vec3(1, 0, 0)), 0, 1e-5f);
    EXPECT_NEAR(glm::length(world.angularVelocity(b) - glm::vec3(0, 0, -5)), 0, 1e-4f);
}

TEST(RigidBody, FallsAndRestsOnTheFloorUnlessKinematic) {
    PhysicsWorld world;
    ColliderDesc floor;
    floor.shape = Shape::box({20, 1, 20});
    floor.position = {0, -0.5f, 0};
    world.addCollider(floor);
    ColliderId falling = ball(world, {0, 3, 0}, 1, true);
    ColliderId held = ball(world, {3, 3, 0}, 1, true);
    world.setMotion(held, Motion::Kinematic);
    for (int i = 0; i < 150; ++i) world.step(step);
    EXPECT_NEAR(world.placement(falling).position.y, 0.5f, 0.02f);
    EXPECT_NEAR(world.linearVelocity(falling).y, 0, 0.05f);
    EXPECT_EQ(world.placement(held).position, glm::vec3(3, 3, 0));
}

// Movers walking among falling bodies and static boxes, run twice.
std::vector<glm::vec3> simulate() {
    PhysicsWorld world;
    ColliderDesc floor;
    floor.shape = Shape::box({40, 1, 40});
    floor.position = {0, -0.5f, 0};
    world.addCollider(floor);
    for (int i = 0; i < 10; ++i) {
        ColliderDesc d;
        d.shape = Shape::box({1, 1 + 0.1f * static_cast<float>(i), 1});
        d.position = {static_cast<float>(i % 5) * 3 - 6, 0.5f, static_cast<float>(i / 5) * 3};
        world.addCollider(d);
    }
    std::vector<ColliderId> bodies;
    for (int i = 0; i < 20; ++i) {
        ColliderDesc d;
        d.shape = i % 2 ? Shape::sphere(0.3f) : Shape::box({0.4f, 0.6f, 0.5f});
        d.position = {static_cast<float>(i % 4) * 0.7f - 1, 2 + 0.5f * static_cast<float>(i),
                      static_cast<float>(i % 3) * 0.6f};
        d.rotation = glm::angleAxis(0.3f * static_cast<float>(i), glm::vec3(0.6f, 0.8f, 0));
        d.motion = Motion::Dynamic;
        d.restitution = 0.3f;
        bodies.push_back(world.addCollider(d));
    }
    std::vector<MoverId> movers;
    for (int i = 0; i < 3; ++i) {
        MoverDesc d;
        d.position = {static_cast<float>(i) * 2 - 2, 0.1f, -4};
        movers.push_back(world.addMover(d));
    }
    for (int frame = 0; frame < 200; ++frame) {
        for (std::size_t i = 0; i < movers.size(); ++i) {
            const float a = 0.05f * static_cast<float>(frame) + static_cast<float>(i);
            world.move(movers[i], glm::vec3(std::cos(a) * 0.15f, -0.05f, std::sin(a) * 0.15f),
                       step);
        }
        if (frame == 40) world.addForce(bodies[3], {0, 0, 30}, ForceMode::Impulse);
        world.step(step);
    }
    std::vector<glm::vec3> out;
    for (ColliderId b : bodies) out.push_back(world.placement(b).position);
    for (MoverId m : movers) out.push_back(world.position(m));
    return out;
}

TEST(PhysicsWorldRuns, AreDeterministic) {
    const std::vector<glm::vec3> first = simulate();
    const std::vector<glm::vec3> second = simulate();
    ASSERT_EQ(first.size(), second.size());
    for (std::size_t i = 0; i < first.size(); ++i) {
        EXPECT_EQ(first[i], second[i]) << "entry " << i;  // bit for bit
    }
}

}  // namespace
}  // namespace dusk
