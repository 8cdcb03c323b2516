// Speed of the collision world: a ray cast into a level of 500 boxes, one character move
// that slides along a wall, and one fixed step of a busy scene (11 movers, 50 bodies,
// 500 static boxes), on the world itself and through the scene's components.
#include "engine/physics/physics.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "engine/core/runtime.h"
#include "engine/physics/physics_world.h"

namespace {

using namespace dusk;

constexpr float fixedStep = 0.02f;

struct LevelBox {
    glm::vec3 position, size;
    glm::quat rotation;
};

// A floor and 500 boxes of assorted sizes on a 25 x 20 grid, 4 units apart.
std::vector<LevelBox> levelBoxes() {
    std::vector<LevelBox> out;
    out.push_back({{50, -0.5f, 40}, {120, 1, 100}, glm::quat(1, 0, 0, 0)});
    std::mt19937 random(7);
    std::uniform_real_distribution<float> size(0.5f, 3.0f);
    std::uniform_real_distribution<float> turn(0.0f, 3.14159f);
    for (int i = 0; i < 500; ++i) {
        const glm::vec3 s(size(random), size(random), size(random));
        out.push_back({{static_cast<float>(i % 25) * 4, s.y / 2, static_cast<float>(i / 25) * 4},
                       s,
                       glm::angleAxis(turn(random), glm::vec3(0, 1, 0))});
    }
    return out;
}

void buildLevel(PhysicsWorld& world) {
    for (const LevelBox& b : levelBoxes()) {
        ColliderDesc d;
        d.shape = Shape::box(b.size);
        d.position = b.position;
        d.rotation = b.rotation;
        world.addCollider(d);
    }
}

// Where the busy scenes put their bodies and movers, and how they move them.
struct BodyStart {
    glm::vec3 position;
    bool box;
    float mass;
};

std::vector<BodyStart> bodyStarts() {
    std::mt19937 random(5);
    std::uniform_real_distribution<float> spread(-1.5f, 1.5f);
    std::vector<BodyStart> out;
    for (int i = 0; i < 50; ++i) {
        out.push_back({{2 + static_cast<float>(i % 10) * 8 + spread(random), 4 + spread(random),
                        2 + static_cast<float>(i / 10) * 12 + spread(random)},
                       i % 3 != 0,
                       i % 3 ? 0.05f : 0.5f});
    }
    return out;
}

glm::vec3 moverStart(int i) {
    return {2 + static_cast<float>(i) * 8, 0.1f, 2 + static_cast<float>(i % 4) * 8};
}

glm::vec3 walkStep(int frame, int mover) {
    const float a = 0.03f * static_cast<float>(frame) + static_cast<float>(mover);
    return glm::vec3(std::cos(a) * 4, -2, std::sin(a) * 4) * fixedStep;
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
    std::vector<ColliderId> bodies;
    for (const BodyStart& b : bodyStarts()) {
        ColliderDesc d;
        d.shape = b.box ? Shape::box({0.05f, 0.05f, 0.15f}) : Shape::sphere(0.12f);
        d.position = b.position;
        d.motion = Motion::Dynamic;
        d.body.mass = b.mass;
        bodies.push_back(world.addCollider(d));
    }
    std::vector<MoverId> movers;
    for (int i = 0; i < 11; ++i) {
        MoverDesc d;
        d.position = moverStart(i);
        movers.push_back(world.addMover(d));
    }
    int frame = 0;
    for (auto _ : state) {
        ++frame;
        if (withMoves) {
            for (std::size_t i = 0; i < movers.size(); ++i)
                world.move(movers[i], walkStep(frame, static_cast<int>(i)), fixedStep);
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

// ---- The same busy scene as scene objects with components

// Walks its controller along the movers' circles in each frame's update.
class BenchWalker : public Behaviour {
    DUSK_BEHAVIOUR(BenchWalker)
  public:
    int index = 0;
    int frame = 0;
    void update() override {
        object().getComponent<CharacterController>()->move(walkStep(++frame, index), fixedStep);
    }
};

class BusyScene {
  public:
    explicit BusyScene(bool walkers) {
        registerPhysicsComponents();
        RuntimeConfig config;
        config.sceneList = {"Busy"};
        rt = std::make_unique<Runtime>(config);
        Scene& scene = rt->createEmptyScene("Busy");
        for (const LevelBox& b : levelBoxes()) {
            GameObject* o = scene.createObject("Box");
            o->localPosition = b.position;
            o->localRotation = b.rotation;
            o->addComponent<BoxCollider>()->setSize(b.size);
        }
        for (const BodyStart& b : bodyStarts()) {
            GameObject* o = scene.createObject("Body");
            o->localPosition = b.position;
            if (b.box)
                o->addComponent<BoxCollider>()->setSize({0.05f, 0.05f, 0.15f});
            else
                o->addComponent<SphereCollider>()->setRadius(0.12f);
            auto* body = o->addComponent<Rigidbody>();
            body->setMass(b.mass);
            bodies.push_back(body);
        }
        for (int i = 0; i < 11; ++i) {
            GameObject* o = scene.createObject("Soldier");
            o->localPosition = moverStart(i);
            auto* cc = o->addComponent<CharacterController>();
            cc->setCentre({0, 1, 0});
            controllers.push_back(cc);
            if (walkers) o->addComponent<BenchWalker>()->index = i;
        }
        physics = scene.system<PhysicsScene>();
    }

    // Every half second a few bodies get knocked about, as shots and grenades do.
    void kick(int frame) {
        if (frame % 25 != 0) return;
        for (int k = 0; k < 5; ++k) {
            bodies[static_cast<std::size_t>(frame / 25 * 5 + k) % bodies.size()]->addForce(
                {0.2f, 0.6f, 0.1f}, ForceMode::VelocityChange);
        }
    }

    std::unique_ptr<Runtime> rt;
    PhysicsScene* physics = nullptr;
    std::vector<Rigidbody*> bodies;
    std::vector<CharacterController*> controllers;
};

// The scene system's fixed step (sync, step, bodies' objects, triggers), with the
// controllers' moves when asked: compare with FixedStepOfABusyScene.
void ComponentFixedStepOfABusyScene(benchmark::State& state) {
    const bool withMoves = state.range(0) != 0;
    BusyScene busy(false);
    int frame = 0;
    for (auto _ : state) {
        ++frame;
        if (withMoves) {
            for (std::size_t i = 0; i < busy.controllers.size(); ++i)
                busy.controllers[i]->move(walkStep(frame, static_cast<int>(i)), fixedStep);
        }
        busy.kick(frame);
        busy.physics->fixedStep(fixedStep);
    }
}
BENCHMARK(ComponentFixedStepOfABusyScene)->ArgName("withMoves")->Arg(0)->Arg(1);

// Physics' raycast on the active scene: the world's ray plus finding the component.
void ComponentRayCastAmong500Boxes(benchmark::State& state) {
    BusyScene busy(false);
    busy.physics->fixedStep(fixedStep);
    std::mt19937 random(11);
    std::uniform_real_distribution<float> x(0, 96), z(0, 76), angle(0, 6.28318f);
    std::vector<Ray> rays;
    for (int i = 0; i < 1024; ++i) {
        const float a = angle(random);
        rays.push_back({{x(random), 1.6f, z(random)}, {std::cos(a), -0.05f, std::sin(a)}});
    }
    std::size_t next = 0;
    for (auto _ : state) {
        const Ray& r = rays[next++ % rays.size()];
        // Made per ray, as a behaviour does from its context.
        auto hit = Physics(busy.rt->context()).raycast(r.origin, r.direction, 100.0f);
        benchmark::DoNotOptimize(hit);
    }
}
BENCHMARK(ComponentRayCastAmong500Boxes);

// The dirty test alone: 561 colliders compared with their objects, nothing moved.
void SyncOfAStillScene(benchmark::State& state) {
    BusyScene busy(false);
    busy.physics->fixedStep(fixedStep);
    for (auto _ : state) busy.physics->syncTransforms();
}
BENCHMARK(SyncOfAStillScene);

// A whole headless frame of 0.02 s (one fixed step), the controllers moved by behaviours:
// what the game pays, the runtime's passes over 572 behaviours included.
void FrameOfABusyScene(benchmark::State& state) {
    BusyScene busy(true);
    int frame = 0;
    for (auto _ : state) {
        busy.kick(++frame);
        busy.rt->frame(fixedStep);
    }
}
BENCHMARK(FrameOfABusyScene);

}  // namespace
