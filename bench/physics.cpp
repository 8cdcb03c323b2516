// Speed of the collision world: a ray cast into a level of 500 boxes, one character move
// that slides along a wall, and one fixed step of a busy scene (11 movers, 50 bodies,
// 500 static boxes).
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "engine/physics/physics_world.h"

namespace {

using namespace dusk;

constexpr float fixedStep = 0.02f;

// A floor with 500 boxes of assorted sizes on a 25 x 20 grid, 4 units apart.
void buildLevel(PhysicsWorld& world) {
    ColliderDesc floor;
    floor.shape = Shape::box({120, 1, 100});
    floor.position = {50, -0.5f, 40};
    world.addCollider(floor);
    std::mt19937 random(7);
    std::uniform_real_distribution<float> size(0.5f, 3.0f);
    std::uniform_real_distribution<float> turn(0.0f, 3.14159f);
    for (int i = 0; i < 500; ++i) {
        ColliderDesc d;
        const glm::vec3 s(size(random), size(random), size(random));
        d.shape = Shape::box(s);
        d.position = {static_cast<float>(i % 25) * 4, s.y / 2, static_cast<float>(i / 25) * 4};
        d.rotation = glm::angleAxis(turn(random), glm::vec3(0, 1, 0));
        world.addCollider(d);
    }
}

void RayCastAmong500Boxes(benchmark::State& state) {
    PhysicsWorld world;
    buildLevel(world);
    std::mt19937 random(11);
    std::uniform_real_distribution<float> x(0, 96), z(0, 76), angle(0, 6.28318f);
    struct Ray {
        glm::vec3 origin, direction;
    };
    std::vector<Ray> rays;
    for (int i = 0; i < 1024; ++i) {
        const float a = angle(random);
        rays.push_back({{x(random), 1.6f, z(random)}, {std::cos(a), -0.05f, std::sin(a)}});
    }
    std::size_t next = 0, hits = 0;
    for (auto _ : state) {
        const Ray& r = rays[next++ % rays.size()];
        auto hit = world.rayCast(r.origin, r.direction, 100.0f);
        hits += hit.has_value();
        benchmark::DoNotOptimize(hit);
    }
    state.counters["hit share"] =
        static_cast<double>(hits) / static_cast<double>(std::max<std::size_t>(next, 1));
}
BENCHMARK(RayCastAmong500Boxes);

void MoverSlidingAlongAWall(benchmark::State& state) {
    PhysicsWorld world;
    buildLevel(world);
    // A long wall beside the level; the mover runs diagonally into it, back and forth.
    ColliderDesc wall;
    wall.shape = Shape::box({1, 4, 80});
    wall.position = {-4, 2, 40};
    world.addCollider(wall);
    MoverDesc d;
    d.position = {-2.5f, 0.1f, 20};
    MoverId mover = world.addMover(d);
    const float dt = 1.0f / 30.0f;
    int frame = 0;
    bool sliding = true;
    for (auto _ : state) {
        const float along = (frame++ / 150) % 2 ? -1.0f : 1.0f;
        const CollisionFlags flags = world.move(mover, glm::vec3(-6, -2, 6 * along) * dt, dt);
        sliding = sliding && (frame < 10 || flags.sides);
        benchmark::DoNotOptimize(flags);
    }
    if (!sliding) state.SkipWithError("the mover lost the wall");
}
BENCHMARK(MoverSlidingAlongAWall);

// 11 movers walk circles among the boxes while 50 bodies fall and tumble; every half
// second a few of them get knocked about, as shots and grenades do.
void FixedStepOfABusyScene(benchmark::State& state) {
    const bool withMoves = state.range(0) != 0;
    PhysicsWorld world;
    buildLevel(world);
    std::mt19937 random(5);
    std::uniform_real_distribution<float> spread(-1.5f, 1.5f);
    std::vector<ColliderId> bodies;
    for (int i = 0; i < 50; ++i) {
        ColliderDesc d;
        d.shape = i % 3 ? Shape::box({0.05f, 0.05f, 0.15f}) : Shape::sphere(0.12f);
        d.position = {2 + static_cast<float>(i % 10) * 8 + spread(random), 4 + spread(random),
                      2 + static_cast<float>(i / 10) * 12 + spread(random)};
        d.motion = Motion::Dynamic;
        d.body.mass = i % 3 ? 0.05f : 0.5f;
        bodies.push_back(world.addCollider(d));
    }
    std::vector<MoverId> movers;
    for (int i = 0; i < 11; ++i) {
        MoverDesc d;
        d.position = {2 + static_cast<float>(i) * 8, 0.1f, 2 + static_cast<float>(i % 4) * 8};
        movers.push_back(world.addMover(d));
    }
    int frame = 0;
    for (auto _ : state) {
        ++frame;
        if (withMoves) {
            for (std::size_t i = 0; i < movers.size(); ++i) {
                const float a = 0.03f * static_cast<float>(frame) + static_cast<float>(i);
                world.move(movers[i], glm::vec3(std::cos(a) * 4, -2, std::sin(a) * 4) * fixedStep,
                           fixedStep);
            }
        }
        if (frame % 25 == 0) {
            for (int k = 0; k < 5; ++k) {
                world.addForce(bodies[(frame / 25 * 5 + k) % bodies.size()], {0.2f, 0.6f, 0.1f},
                               ForceMode::VelocityChange);
            }
        }
        world.step(fixedStep);
    }
}
BENCHMARK(FixedStepOfABusyScene)->ArgName("withMoves")->Arg(0)->Arg(1);

}  // namespace
