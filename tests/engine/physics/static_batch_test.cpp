// Static colliders wait unplaced until the world is next used; whatever happens to them in
// between (a ray, a move, a removal, a body falling on them) must see them where they are.
#include <gtest/gtest.h>

#include <vector>

#include "engine/physics/physics_world.h"

namespace dusk {
namespace {

ColliderId wall(PhysicsWorld& world, glm::vec3 at) {
    ColliderDesc d;
    d.shape = Shape::box({6, 4, 1});
    d.position = at;
    return world.addCollider(d);
}

ColliderId ball(PhysicsWorld& world, glm::vec3 at) {
    ColliderDesc d;
    d.shape = Shape::sphere(0.5f);
    d.position = at;
    d.motion = Motion::Dynamic;
    d.body.mass = 1;
    return world.addCollider(d);
}

// Few copies go in one by one, many as one rebuild of the static set; both must behave alike.
constexpr int kCounts[] = {3, 500};

TEST(StaticBatch, RaysSeeStackedWallsAddedSinceTheLastStep) {
    for (int count : kCounts) {
        SCOPED_TRACE(count);
        PhysicsWorld world;
        const ColliderId old = wall(world, {0, 2, -20});
        world.step(0.02f);
        std::vector<ColliderId> walls;
        for (int i = 0; i < count; ++i) walls.push_back(wall(world, {0, 2, 0}));
        // No step in between: the new walls are hit, by a bounded and an endless ray.
        auto hit = world.rayCast({0, 2, 10}, {0, 0, -1}, 20);
        ASSERT_TRUE(hit);
        EXPECT_NEAR(hit->distance, 9.5f, 1e-3f);
        EXPECT_EQ(world.rayCastAll({0, 2, 10}, {0, 0, -1}).size(), std::size_t(count) + 1);
        // The wall placed before them is still there behind them.
        hit = world.rayCast({0, 2, -30}, {0, 0, 1});
        ASSERT_TRUE(hit);
        EXPECT_EQ(hit->collider, old);
    }
}

TEST(StaticBatch, MovesAndRemovalsBeforeTheStepCount) {
    for (int count : kCounts) {
        SCOPED_TRACE(count);
        PhysicsWorld world;
        std::vector<ColliderId> walls;
        for (int i = 0; i < count; ++i) walls.push_back(wall(world, {0, 2, 0}));
        const ColliderId moved = wall(world, {0, 2, 0});
        world.setPlacement(moved, {40, 2, 0}, glm::quat(1, 0, 0, 0));
        world.removeCollider(walls.front());
        EXPECT_EQ(world.rayCastAll({0, 2, 10}, {0, 0, -1}, 20).size(), std::size_t(count - 1));
        auto hit = world.rayCast({40, 2, 10}, {0, 0, -1}, 20);
        ASSERT_TRUE(hit);
        EXPECT_EQ(hit->collider, moved);
        for (std::size_t i = 1; i < walls.size(); ++i) world.removeCollider(walls[i]);
        EXPECT_FALSE(world.rayCast({0, 2, 10}, {0, 0, -1}, 20));
    }
}

TEST(StaticBatch, BodiesRestOnWallsAddedAfterThem) {
    for (int count : kCounts) {
        SCOPED_TRACE(count);
        PhysicsWorld world;
        // One ball is already resting on the spot when the floor appears, one falls on it.
        const ColliderId resting = ball(world, {0, 0.5f, 0});
        for (int i = 0; i < count; ++i) {
            ColliderDesc d;
            d.shape = Shape::box({20, 1, 20});
            d.position = {0, -0.5f, 0};
            world.addCollider(d);
        }
        const ColliderId falling = ball(world, {3, 3, 0});
        for (int i = 0; i < 100; ++i) world.step(0.02f);
        EXPECT_NEAR(world.placement(resting).position.y, 0.5f, 0.05f);
        EXPECT_NEAR(world.placement(falling).position.y, 0.5f, 0.05f);
    }
}

}  // namespace
}  // namespace dusk
