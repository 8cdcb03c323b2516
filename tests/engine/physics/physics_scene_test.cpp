// The physics components in a scene built in code: trigger callbacks on both sides, what
// disabling, hiding and destroying do to them, ray casts and overlaps that name the
// component, bodies and moved objects, copies, determinism and the screen ray.
#include <gtest/gtest.h>

#include <cmath>
#include <glm/gtc/quaternion.hpp>
#include <vector>

#include "engine/core/log.h"
#include "tests/engine/physics/physics_test_support.h"

namespace dusk::test {
namespace {

using Calls = std::vector<TriggerProbe::Call>;

// A floor, a wall across +x at x = 5.5, a trigger gate spanning x 1.5..2.5, a crate in a
// scaled group, and a walker at x = -2 heading for the wall at 3 units per second: inside
// the gate from t = 1.0 s, out again at 1.67 s, against the wall from 2.3 s.
class Yard : public PhysicsTest {
  protected:
    void SetUp() override {
        PhysicsTest::SetUp();
        build();
    }

    // A fresh scene: the old one is unloaded as a scene switch does.
    void rebuild() {
        scene = &rt->createEmptyScene("Yard");
        build();
    }

    void build() {
        floor = box("Floor", {0, -0.5f, 0}, {20, 1, 20});
        wall = box("Wall", {6, 1, 0}, {1, 2, 20});
        wall->tag = "Wall";
        gate = box("Gate", {2, 1, 0}, {1, 2, 4});
        gate->tag = "Gate";
        gateCollider = gate->getComponent<BoxCollider>();
        gateCollider->setTrigger(true);
        gateProbe = gate->addComponent<TriggerProbe>();
        GameObject* props = scene->createObject("Props");
        props->localPosition = {0, 0, -6};
        props->localScale = glm::vec3(2.0f);
        crate = scene->createObject("Crate", props);
        crate->localPosition = {0, 0.5f, 0};  // world (0, 1, -6), two units across
        crate->addComponent<BoxCollider>();
        GameObject* trunk = scene->createObject("Log");  // lying along x from -7 to -5
        trunk->localPosition = {-6, 0.25f, -6};
        auto* capsule = trunk->addComponent<CapsuleCollider>();
        capsule->setRadius(0.25f);
        capsule->setDirection(CapsuleDirection::X);
        walker = addWalker("Walker", {-2, 0, 0});
        cc = walker->getComponent<CharacterController>();
        walkerProbe = walker->getComponent<TriggerProbe>();
    }

    GameObject* box(const char* name, glm::vec3 position, glm::vec3 size) {
        GameObject* o = scene->createObject(name);
        o->localPosition = position;
        o->addComponent<BoxCollider>()->setSize(size);
        return o;
    }

    GameObject* addWalker(const char* name, glm::vec3 position) {
        GameObject* o = scene->createObject(name);
        o->tag = "Player";
        o->layer = 8;
        o->localPosition = position;
        o->addComponent<CharacterController>()->setCentre({0, 1, 0});
        o->addComponent<Walker>()->velocity = {3, 0, 0};
        o->addComponent<TriggerProbe>();
        return o;
    }

    GameObject* floor = nullptr;
    GameObject* wall = nullptr;
    GameObject* gate = nullptr;
    BoxCollider* gateCollider = nullptr;
    TriggerProbe* gateProbe = nullptr;
    GameObject* crate = nullptr;
    GameObject* walker = nullptr;
    CharacterController* cc = nullptr;
    TriggerProbe* walkerProbe = nullptr;
};

TEST_F(Yard, AWalkerEntersOnceOnBothSidesAndLeaves) {
    advance(1.3);
    EXPECT_EQ(gateProbe->calls, (Calls{{true, "Walker"}}));
    EXPECT_EQ(walkerProbe->calls, (Calls{{true, "Gate"}}));
    advance(1.5);
    EXPECT_EQ(gateProbe->calls, (Calls{{true, "Walker"}, {false, "Walker"}}));
    EXPECT_EQ(walkerProbe->calls, (Calls{{true, "Gate"}, {false, "Gate"}}));
    // Stopped by the wall a radius and a skin short of it, standing, its object along.
    EXPECT_NEAR(walker->position().x, 5.5f - 0.5f - 0.08f, 0.02f);
    EXPECT_TRUE(cc->collisionFlags().sides);
    EXPECT_TRUE(cc->isGrounded());
    EXPECT_NEAR(cc->velocity().x, 0.0f, 1e-3f);
}

TEST_F(Yard, DisablingTheTriggersColliderStopsFurtherEntriesAtOnce) {
    // Two walkers reach the gate in the same step; the gate switches itself off on the
    // first entry, as an objective area does, so the second entry is never heard.
    walker->localPosition = {-2, 0, -1};
    GameObject* second = addWalker("Second", {-2, 0, 1});
    auto* secondProbe = second->getComponent<TriggerProbe>();
    gateProbe->onEnter = [&](Collider&) { gateCollider->setEnabled(false); };
    advance(1.3);
    ASSERT_EQ(gateProbe->calls.size(), 2u);
    const std::string first = gateProbe->calls[0].other;
    EXPECT_EQ(gateProbe->calls, (Calls{{true, first}, {false, first}}));
    EXPECT_EQ(walkerProbe->calls.size() + secondProbe->calls.size(), 2u);  // its enter and exit
    EXPECT_FALSE(gateCollider->inWorld());

    // Switched off before anyone arrives: nothing at all.
    rebuild();
    gateCollider->setEnabled(false);
    advance(2.0);
    EXPECT_TRUE(gateProbe->calls.empty());
    EXPECT_TRUE(walkerProbe->calls.empty());
    // Back on with the walker beyond it: the gate works again for whoever comes.
    gateCollider->setEnabled(true);
    walker->getComponent<Walker>()->velocity = {-3, 0, 0};
    advance(0.8);
    EXPECT_EQ(gateProbe->calls, (Calls{{true, "Walker"}}));
}

TEST_F(Yard, AWalkerThatIsHiddenOrDestroyedLeavesTheGate) {
    enum class How { Hide, Destroy, HiddenByTheGate, SceneUnloaded };
    struct Case {
        const char* what;
        How how;
        Calls gate;    // what the gate hears
        Calls walker;  // what the walker hears
    };
    const Case cases[] = {
        {"hidden", How::Hide, {{true, "Walker"}, {false, "Walker"}}, {{true, "Gate"}}},
        {"destroyed", How::Destroy, {{true, "Walker"}, {false, "Walker"}}, {{true, "Gate"}}},
        // The gate's own callback hides the walker before the walker hears its entry.
        {"hidden by the gate", How::HiddenByTheGate, {{true, "Walker"}, {false, "Walker"}}, {}},
        // Unloading the scene tells nobody.
        {"scene unloaded", How::SceneUnloaded, {{true, "Walker"}}, {{true, "Gate"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        rebuild();
        Calls gateHeard, walkerHeard;  // kept outside the objects, which may be destroyed
        gateProbe->also = &gateHeard;
        walkerProbe->also = &walkerHeard;
        gateProbe->onEnter = [&](Collider& other) {
            if (c.how == How::HiddenByTheGate) other.object().setActive(false);
        };
        advance(1.3);
        switch (c.how) {
            case How::Hide:
                walker->setActive(false);
                // Heard at once, not at the next step.
                EXPECT_EQ(gateHeard, c.gate);
                break;
            case How::Destroy:
                rt->destroy(walker);
                frames(1);
                break;
            case How::HiddenByTheGate:
                break;
            case How::SceneUnloaded: {
                const Ref<TriggerProbe> gone(gateProbe);
                scene = &rt->createEmptyScene("Next");
                EXPECT_FALSE(gone);
                break;
            }
        }
        EXPECT_EQ(gateHeard, c.gate);
        EXPECT_EQ(walkerHeard, c.walker);
    }

    // Shown again inside the gate, it enters again.
    rebuild();
    advance(1.3);
    walker->setActive(false);
    walker->setActive(true);
    frames(2);
    EXPECT_EQ(gateProbe->calls, (Calls{{true, "Walker"}, {false, "Walker"}, {true, "Walker"}}));
}

TEST_F(Yard, RaysNameTheColliderItsObjectAndTag) {
    walker->getComponent<Walker>()->velocity = {0, 0, 0};
    frames(1);
    const LayerMask notWalker = ~layerBit(8);
    struct Case {
        const char* what;
        glm::vec3 origin, direction;
        float maxDistance;
        LayerMask mask;
        TriggerQuery triggers;
        const char* object;  // nullptr: no hit
        const char* tag;
        float distance;
        glm::vec3 normal;
    };
    const Case cases[] = {
        {"the walker first",
         {-8, 1, 0},
         {1, 0, 0},
         100,
         allLayers,
         TriggerQuery::Ignore,
         "Walker",
         "Player",
         5.5f,
         {-1, 0, 0}},
        {"masked past the walker",
         {-8, 1, 0},
         {1, 0, 0},
         100,
         notWalker,
         TriggerQuery::Ignore,
         "Wall",
         "Wall",
         13.5f,
         {-1, 0, 0}},
        {"the gate when asked",
         {-8, 1, 0},
         {1, 0, 0},
         100,
         notWalker,
         TriggerQuery::Collide,
         "Gate",
         "Gate",
         9.5f,
         {-1, 0, 0}},
        {"too short",
         {-8, 1, 0},
         {1, 0, 0},
         5.0f,
         allLayers,
         TriggerQuery::Ignore,
         nullptr,
         "",
         0,
         {}},
        {"down to the floor",
         {0, 5, 4},
         {0, -1, 0},
         100,
         allLayers,
         TriggerQuery::Ignore,
         "Floor",
         "Untagged",
         5.0f,
         {0, 1, 0}},
        {"a crate scaled by its group",
         {0, 1, -10},
         {0, 0, 1},
         100,
         allLayers,
         TriggerQuery::Ignore,
         "Crate",
         "Untagged",
         3.0f,
         {0, 0, -1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto hit = Physics(rt->context())
                       .raycast(c.origin, c.direction, c.maxDistance, c.mask, c.triggers);
        if (!c.object) {
            EXPECT_FALSE(hit);
            continue;
        }
        ASSERT_TRUE(hit);
        EXPECT_EQ(hit->object().name, c.object);
        EXPECT_EQ(hit->tag(), c.tag);
        EXPECT_EQ(hit->collider->gameObject(), &hit->object());
        EXPECT_NEAR(hit->distance, c.distance, 2e-3f);
        EXPECT_NEAR(glm::length(hit->point - (c.origin + c.direction * c.distance)), 0, 2e-3f);
        EXPECT_NEAR(glm::length(hit->normal - c.normal), 0, 5e-3f);  // capsules: Bullet GJK
    }
    EXPECT_NE(dynamic_cast<CharacterController*>(
                  Physics(rt->context()).raycast({-8, 1, 0}, {1, 0, 0})->collider),
              nullptr);

    std::vector<std::string> all;
    for (auto& h : Physics(rt->context())
                       .raycastAll({-8, 1, 0}, {1, 0, 0}, 100, allLayers, TriggerQuery::Collide))
        all.push_back(h.object().name);
    EXPECT_EQ(all, (std::vector<std::string>{"Walker", "Gate", "Wall"}));
}

TEST_F(Yard, OverlapFindsTheCollidersWithinItsRadius) {
    frames(1);
    struct Case {
        const char* what;
        glm::vec3 centre;
        float radius;
        TriggerQuery triggers;
        std::vector<std::string> found;
    };
    const Case cases[] = {
        {"the wall, not the floor below", {5, 1, 0}, 0.8f, TriggerQuery::Ignore, {"Wall"}},
        {"the gate only when asked", {2, 1, 2.5f}, 0.6f, TriggerQuery::Ignore, {}},
        {"the gate", {2, 1, 2.5f}, 0.6f, TriggerQuery::Collide, {"Gate"}},
        {"walker and floor", {-2, 0.5f, 0}, 0.6f, TriggerQuery::Ignore, {"Floor", "Walker"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> found;
        for (Collider* col :
             Physics(rt->context()).overlapSphere(c.centre, c.radius, allLayers, c.triggers))
            found.push_back(col->object().name);
        std::sort(found.begin(), found.end());
        EXPECT_EQ(found, c.found);
    }
}

TEST_F(Yard, CrouchingShrinksTheCapsuleAtOnce) {
    walker->getComponent<Walker>()->velocity = {0, 0, 0};
    frames(2);
    auto head = [this] {
        return Physics(rt->context()).raycast({-8, 1.7f, 0}, {1, 0, 0}, 100, layerBit(8));
    };
    ASSERT_TRUE(head());
    const float feet = walker->position().y;
    cc->setHeight(1.0f);
    cc->setCentre({0, 0.5f, 0});
    EXPECT_FALSE(head());
    EXPECT_TRUE(Physics(rt->context()).raycast({-8, 0.7f, 0}, {1, 0, 0}, 100, layerBit(8)));
    frames(10);
    EXPECT_NEAR(walker->position().y, feet, 1e-3f);
}

TEST_F(Yard, ABodyFallsAndItsObjectFollows) {
    GameObject* ball = scene->createObject("Ball");
    ball->localPosition = {-4, 5, 5};
    ball->addComponent<SphereCollider>()->setRadius(0.25f);
    auto* body = ball->addComponent<Rigidbody>();
    EXPECT_EQ(body->collider(), ball->getComponent<SphereCollider>());
    EXPECT_EQ(ball->getComponent<SphereCollider>()->attachedRigidbody(), body);
    advance(0.5);  // 25 fixed steps of semi-implicit Euler: 9.81 * 0.02^2 * (25 * 26 / 2)
    EXPECT_NEAR(ball->position().y, 5.0f - 9.81f * 0.0004f * 325.0f, 0.02f);
    EXPECT_NEAR(body->velocity().y, -9.81f * 0.5f, 0.05f);
    advance(2.5);
    EXPECT_NEAR(ball->position().y, 0.25f, 0.03f);
    EXPECT_NEAR(glm::length(body->velocity()), 0.0f, 0.05f);
    // The ray sees the ball where its object is.
    auto hit = Physics(rt->context()).raycast({-4, 5, 5}, {0, -1, 0});
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->rigidbody(), body);
}

TEST_F(Yard, ForcesMoveABodyByTheRightAmount) {
    struct Case {
        const char* what;
        bool relative;
        glm::vec3 impulse;
    };
    const Case cases[] = {{"world axes", false, {4, 0, 0}}, {"its own axes", true, {0, 0, 4}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GameObject* puck = scene->createObject("Puck");
        puck->localPosition = {-4, 3, -4};
        // Turned to face +x, so that its own +z is the world's +x.
        puck->localRotation = glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 1, 0));
        puck->addComponent<BoxCollider>()->setSize({0.5f, 0.5f, 0.5f});
        auto* body = puck->addComponent<Rigidbody>();
        body->setMass(2.0f);
        body->setUseGravity(false);
        if (c.relative)
            body->addRelativeForce(c.impulse, ForceMode::Impulse);
        else
            body->addForce(c.impulse, ForceMode::Impulse);
        EXPECT_NEAR(body->velocity().x, 2.0f, 1e-4f);  // 4 N s on 2 kg
        advance(1.0);                                  // 50 fixed steps
        EXPECT_NEAR(puck->position().x, -4.0f + 2.0f, 1e-3f);
        EXPECT_NEAR(puck->position().y, 3.0f, 1e-4f);
        rt->destroy(puck);
        frames(1);
    }
}

TEST_F(Yard, MovingAnObjectMovesItsCollider) {
    struct Case {
        const char* what;
        bool kinematic;
        Calls gate;  // static colliders do not set off static triggers
    };
    const Case cases[] = {{"static", false, {}}, {"kinematic body", true, {{true, "Door"}}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        rebuild();
        walker->setActive(false);
        GameObject* door = box("Door", {-6, 1, -3}, {1, 1, 1});
        if (c.kinematic) door->addComponent<Rigidbody>()->setKinematic(true);
        frames(2);
        door->localPosition = {-6, 1, 3};
        frames(2);
        auto down = [this](glm::vec3 from) {
            return Physics(rt->context()).raycast(from, {0, -1, 0});
        };
        EXPECT_EQ(down({-6, 5, 3})->object().name, "Door");
        EXPECT_EQ(down({-6, 5, -3})->object().name, "Floor");
        EXPECT_NEAR(down({-6, 5, 3})->distance, 3.5f, 1e-3f);
        door->localPosition = {2, 1, 1.5f};  // into the gate
        frames(2);
        EXPECT_EQ(gateProbe->calls, c.gate);
        EXPECT_EQ(door->position(), glm::vec3(2, 1, 1.5f));  // not moved by the world
    }
}

TEST_F(Yard, ACopyGetsAColliderOfItsOwn) {
    GameObject* copy = rt->instantiate(*crate, glm::vec3(0, 1, 6), glm::quat(1, 0, 0, 0));
    EXPECT_EQ(copy->parent(), nullptr);
    auto* original = crate->getComponent<BoxCollider>();
    auto* mine = copy->getComponent<BoxCollider>();
    EXPECT_TRUE(mine->inWorld());
    EXPECT_NE(mine->id(), original->id());
    auto hit = Physics(rt->context()).raycast({0, 1, 10}, {0, 0, -1});
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->collider, mine);
    EXPECT_NEAR(hit->distance, 3.5f, 1e-3f);  // a unit box: the group's scale stayed behind
}

TEST_F(Yard, AKeptObjectTakesItsCollidersAlong) {
    PhysicsScene* kept = rt->persistentScene().system<PhysicsScene>();
    ASSERT_NE(kept, nullptr);
    // Moved to the persistent scene between steps: it follows at the next one.
    rt->dontDestroyOnLoad(crate->parent());
    frames(2);
    EXPECT_EQ(crate->getComponent<BoxCollider>()->physicsScene(), kept);
    // Kept and unloaded in the same frame: it follows as the old world goes.
    rt->dontDestroyOnLoad(walker);
    scene = &rt->createEmptyScene("Next");
    EXPECT_EQ(cc->physicsScene(), kept);
    EXPECT_TRUE(cc->inWorld());
    EXPECT_EQ(kept->colliderCount(), 2u);
    const float y = walker->position().y;
    frames(3);
    EXPECT_LT(walker->position().y, y);  // it walks on, and falls with no floor below
}

TEST_F(Yard, BadValuesAreReportedAndKeptOut) {
    Log::clearLines();
    GameObject* bad = scene->createObject("Bad");
    bad->layer = 40;
    auto* c = bad->addComponent<BoxCollider>();
    EXPECT_FALSE(c->inWorld());
    EXPECT_TRUE(Log::containsFragment(LogLevel::Error,
                                      "physics: Bad: BoxCollider: the object's "
                                      "layer 40 is outside 0..31"));
    Log::clearLines();
    auto* s = crate->addComponent<SphereCollider>();
    s->setRadius(-1);
    EXPECT_TRUE(Log::containsFragment(LogLevel::Error,
                                      "physics: Props/Crate: SphereCollider: radius: -1 must be "
                                      "positive"));
    // A usable value brings it back.
    bad->layer = 3;
    c->setSize({2, 2, 2});
    EXPECT_TRUE(c->inWorld());

    // Placed or scaled beyond what the world can hold: left out, and the rest of the world
    // still answers endless rays.
    Log::clearLines();
    GameObject* far = scene->createObject("Far");
    far->localPosition = {1e30f, 0, 0};
    EXPECT_FALSE(far->addComponent<BoxCollider>()->inWorld());
    GameObject* vast = scene->createObject("Vast");
    vast->localScale = glm::vec3(1e30f);
    EXPECT_FALSE(vast->addComponent<SphereCollider>()->inWorld());
    EXPECT_TRUE(Log::containsFragment(
        LogLevel::Error,
        "physics: Far: BoxCollider: position (1e+30, 0, 0) is beyond the world's "
        "limit of 100000; it is left out of the collision world"));
    EXPECT_TRUE(Log::containsFragment(LogLevel::Error,
                                      "physics: Vast: SphereCollider: sphere "
                                      "radius 5e+29 is beyond the world's limit"));
    frames(1);
    auto hit = Physics(rt->context()).raycast({0, 1, 0}, {1, 0, 0});
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->object().name, "Wall");
}

TEST_F(Yard, ABodyWhoseMotionStopsBeingANumberStopsWhereItWas) {
    // Far too light and small for Bullet: its turning runs away on the first step.
    GameObject* speck = scene->createObject("Speck");
    speck->localPosition = {0, 3, -3};
    speck->addComponent<SphereCollider>()->setRadius(1e-6f);
    speck->addComponent<Rigidbody>()->setMass(1e-30f);
    Log::clearLines();
    advance(1.3);
    const glm::vec3 p = speck->position();
    EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
    int told = 0;
    for (const LogLine& l : Log::lines())
        told += l.text.find("Speck: SphereCollider: its body's motion is no longer a number") !=
                std::string::npos;
    EXPECT_EQ(told, 1);
    // Nothing else is disturbed.
    EXPECT_EQ(gateProbe->calls, (Calls{{true, "Walker"}}));
}

// Positions of everything that moves, frame by frame.
std::vector<glm::vec3> runOnce() {
    RuntimeConfig config;
    config.sceneList = {"Yard"};
    Runtime rt(config);
    Scene& scene = rt.createEmptyScene("Yard");
    GameObject* floor = scene.createObject("Floor");
    floor->localPosition = {0, -0.5f, 0};
    floor->addComponent<BoxCollider>()->setSize({20, 1, 20});
    GameObject* wall = scene.createObject("Wall");
    wall->localPosition = {3, 1, 0};
    wall->localRotation = glm::angleAxis(glm::radians(30.0f), glm::vec3(0, 1, 0));
    wall->addComponent<BoxCollider>()->setSize({1, 2, 20});
    GameObject* walker = scene.createObject("Walker");
    walker->addComponent<CharacterController>()->setCentre({0, 1, 0});
    walker->addComponent<Walker>()->velocity = {4, 0, 1};
    std::vector<GameObject*> moving{walker};
    for (int i = 0; i < 6; ++i) {
        GameObject* b = scene.createObject("Body");
        b->localPosition = {-3 + 0.3f * static_cast<float>(i), 2 + 0.7f * static_cast<float>(i),
                            0.2f * static_cast<float>(i)};
        b->addComponent<BoxCollider>()->setSize({0.4f, 0.4f, 0.4f});
        b->addComponent<Rigidbody>()->addTorque({0, 1, 0.5f}, ForceMode::VelocityChange);
        moving.push_back(b);
    }
    std::vector<glm::vec3> out;
    for (int f = 0; f < 120; ++f) {
        rt.frame(1.0f / 60.0f);
        for (GameObject* o : moving) out.push_back(o->position());
    }
    return out;
}

TEST_F(PhysicsTest, IdenticalRunsGiveIdenticalPositions) {
    rt.reset();
    const auto first = runOnce();
    const auto second = runOnce();
    ASSERT_EQ(first.size(), second.size());
    for (std::size_t i = 0; i < first.size(); ++i) ASSERT_EQ(first[i], second[i]) << "at " << i;
    EXPECT_GT(first[first.size() - 7].x, 1.0f);  // the walker did walk
}

TEST(ScreenRay, GoesThroughThePointWithinTheFieldOfView) {
    const glm::quat faceX = glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 1, 0));
    struct Case {
        const char* what;
        glm::quat rotation;
        float aspect;
        glm::vec2 point;
        glm::vec3 direction;
    };
    const float up = std::sin(glm::radians(30.0f)), level = std::cos(glm::radians(30.0f));
    const Case cases[] = {
        {"centre", glm::quat(1, 0, 0, 0), 0, {400, 300}, {0, 0, 1}},
        {"top edge: half the field up", glm::quat(1, 0, 0, 0), 0, {400, 600}, {0, up, level}},
        {"turned camera", faceX, 0, {400, 300}, {1, 0, 0}},
        // tan of the half width is aspect * tan(30 degrees).
        {"right edge",
         glm::quat(1, 0, 0, 0),
         0,
         {800, 300},
         glm::normalize(glm::vec3(800.0f / 600.0f * std::tan(glm::radians(30.0f)), 0, 1))},
        {"given aspect",
         glm::quat(1, 0, 0, 0),
         2.0f,
         {800, 300},
         glm::normalize(glm::vec3(2.0f * std::tan(glm::radians(30.0f)), 0, 1))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CameraView cam;
        cam.position = {1, 2, 3};
        cam.rotation = c.rotation;
        cam.aspect = c.aspect;
        const Ray r = Physics::screenPointToRay(cam, c.point, {800, 600});
        EXPECT_NEAR(glm::length(r.direction - c.direction), 0, 1e-5f);
        // Starts on the near plane, 0.3 ahead along the view.
        EXPECT_NEAR(glm::dot(r.origin - cam.position, c.rotation * glm::vec3(0, 0, 1)), 0.3f,
                    1e-5f);
    }
    Log::clearLines();
    const Ray r = Physics::screenPointToRay(CameraView{}, {1, 1}, {0, 600});
    EXPECT_EQ(r.direction, glm::vec3(0, 0, 1));
    EXPECT_TRUE(Log::containsFragment(LogLevel::Error, "physics: screen ray"));
}

}  // namespace
}  // namespace dusk::test

namespace dusk::test {
namespace {

// Lets its first child go when its own object is destroyed, as an effect left to finish.
class LetsGoOnDestroy : public Behaviour {
    DUSK_BEHAVIOUR(LetsGoOnDestroy)
  public:
    void onDestroy() override {
        if (GameObject* kid = gameObject()->child(0)) kid->setParent(nullptr, true);
    }
};

TEST_F(Yard, AChildLetGoOfByADyingParentKeepsItsCollider) {
    walker->getComponent<Walker>()->velocity = {0, 0, 0};
    GameObject* tent = scene->createObject("Tent");
    tent->localPosition = {0, 0, 6};
    tent->addComponent<LetsGoOnDestroy>();
    GameObject* pole = box("Pole", {0, 1, 0}, {0.5f, 2, 0.5f});
    pole->setParent(tent, false);
    frames(2);
    auto hitsPole = [this] {
        auto hit = Physics(rt->context()).raycast({0, 1, 3}, {0, 0, 1}, 10.0f);
        return hit && hit->object().name == "Pole";
    };
    ASSERT_TRUE(hitsPole());
    rt->destroy(tent);
    frames(2);
    ASSERT_NE(rt->find("Pole"), nullptr);
    EXPECT_TRUE(hitsPole()) << "the kept child is still solid";
}

}  // namespace
}  // namespace dusk::test
