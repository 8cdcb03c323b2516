// Ray casts, sphere overlaps and trigger entry and exit events.
#include <gtest/gtest.h>

#include <vector>

#include "engine/core/log.h"
#include "engine/physics/physics_world.h"

namespace dusk {
namespace {

// Drives a PhysicsWorld directly, with no runtime or components around it, and checks what its
// queries and trigger events report. The tests place shapes at coordinates chosen so that each
// expected distance, face or touching moment can be worked out by hand. Ray and overlap tests
// query straight after adding, moving, disabling or removing a collider, with no step in between.
// Trigger tests change placements first, then step the world, then dispatch, and assert on the
// events gathered over the whole test. The last tests cover descriptions the world must refuse and
// ids that outlive their collider.
ColliderDesc boxDesc(glm::vec3 centre, glm::vec3 size, int layer = 0) {
    ColliderDesc d;
    d.shape = Shape::box(size);
    d.position = centre;
    d.layer = layer;
    return d;
}

// Along +x from the origin: a trigger at x = 1.5, boxes on layers 0, 1 and 2 whose near
// faces are at x = 2.5, 5.5 and 8.5.
class RayRow : public ::testing::Test {
  protected:
    void SetUp() override {
        ColliderDesc t = boxDesc({1.5f, 0, 0}, {1, 1, 1});
        t.trigger = true;
        trigger = world.addCollider(t);
        for (int i = 0; i < 3; ++i) {
            ColliderDesc d = boxDesc({3.0f + 3.0f * static_cast<float>(i), 0, 0}, {1, 1, 1}, i);
            // Gives each box its own number, so a hit can be checked for carrying the user id of
            // the collider it names.
            d.userId = 100 + static_cast<std::uint64_t>(i);
            boxes.push_back(world.addCollider(d));
        }
    }
    // Googletest builds a new fixture for each test, so a test may move, disable or remove these
    // colliders without affecting another.
    PhysicsWorld world;
    ColliderId trigger;
    // Filled in layer order, so boxes[i] is the box on layer i and the one with user id 100 + i.
    std::vector<ColliderId> boxes;
};

TEST_F(RayRow, FindsTheNearestHitWithinMaskAndLength) {
    struct Case {
        const char* what;
        float maxDistance;
        LayerMask mask;
        TriggerQuery triggers;
        int expected;  // index into boxes, -1 for the trigger, -2 for no hit
        float distance;
    };
    // The trigger's near face is at 1.5 - 0.5 = 1.0, ahead of every box, so the cases that expect
    // box 0 also show that Ignore passes through it. The last case asks for triggers as well, so
    // that an empty mask is shown to exclude them too.
    const Case cases[] = {
        {"nearest", infiniteDistance, allLayers, TriggerQuery::Ignore, 0, 2.5f},
        {"mask skips layer 0", infiniteDistance, ~layerBit(0), TriggerQuery::Ignore, 1, 5.5f},
        {"only layer 2", infiniteDistance, layerBit(2), TriggerQuery::Ignore, 2, 8.5f},
        {"too short", 2.4f, allLayers, TriggerQuery::Ignore, -2, 0},
        {"just long enough", 2.6f, allLayers, TriggerQuery::Ignore, 0, 2.5f},
        {"triggers asked for", infiniteDistance, allLayers, TriggerQuery::Collide, -1, 1.0f},
        {"no layer", infiniteDistance, 0, TriggerQuery::Collide, -2, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The direction has length 2 on purpose: distances and the length limit must be in world
        // units, not multiples of the direction. The first box is expected at 2.5, not 1.25, and
        // limits of 2.4 and 2.6 fall on either side of it.
        auto hit = world.rayCast({0, 0, 0}, {2, 0, 0}, c.maxDistance, c.mask, c.triggers);
        if (c.expected == -2) {
            EXPECT_FALSE(hit);
            continue;
        }
        // Stops the whole test on a miss, since the checks below dereference the hit.
        ASSERT_TRUE(hit);
        EXPECT_EQ(hit->collider, c.expected == -1 ? trigger : boxes[c.expected]);
        EXPECT_NEAR(hit->distance, c.distance, 1e-4f);
        EXPECT_NEAR(hit->point.x, c.distance, 1e-4f);
        EXPECT_NEAR(hit->normal.x, -1, 1e-4f);
        // The trigger was added without a user id, so only box hits have one to compare.
        if (c.expected >= 0) {
            EXPECT_EQ(hit->userId, 100u + static_cast<unsigned>(c.expected));
        }
    }
}

// Casting back from x = 12 meets the far faces at 9.5, 6.5 and 3.5, so the order is the reverse of
// the order of adding and can't come from insertion. The distances are 2.5, 5.5 and 8.5, which is
// why a limit of 5 keeps one hit. Asking for triggers adds the fourth.
TEST_F(RayRow, ListsAllHitsNearestFirst) {
    auto hits = world.rayCastAll({12, 0, 0}, {-1, 0, 0});
    ASSERT_EQ(hits.size(), 3u);
    EXPECT_EQ(hits[0].collider, boxes[2]);
    EXPECT_EQ(hits[1].collider, boxes[1]);
    EXPECT_EQ(hits[2].collider, boxes[0]);
    EXPECT_NEAR(hits[0].distance, 12 - 9.5f, 1e-4f);
    EXPECT_NEAR(hits[2].distance, 12 - 3.5f, 1e-4f);
    EXPECT_EQ(world.rayCastAll({12, 0, 0}, {-1, 0, 0}, 5.0f).size(), 1u);
    EXPECT_EQ(
        world.rayCastAll({12, 0, 0}, {-1, 0, 0}, infiniteDistance, allLayers, TriggerQuery::Collide)
            .size(),
        4u);
}

TEST_F(RayRow, SkipsWhatItStartsInAndWhatIsDisabled) {
    auto hit = world.rayCast({3, 0, 0}, {1, 0, 0});  // from inside the first box
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->collider, boxes[1]);
    // Takes effect on the very next cast, without a world step; the same holds for the removal
    // below.
    world.setEnabled(boxes[1], false);
    hit = world.rayCast({3, 0, 0}, {1, 0, 0});
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->collider, boxes[2]);
    world.removeCollider(boxes[2]);
    // Only the box around the start point is left on this path, and a ray doesn't hit what it
    // starts in.
    EXPECT_FALSE(world.rayCast({3, 0, 0}, {1, 0, 0}));
    EXPECT_FALSE(world.contains(boxes[2]));
    // The first box is still enabled ahead of this origin, so the miss comes from the zero
    // direction and not from an empty path.
    EXPECT_FALSE(world.rayCast({0, 0, 0}, {0, 0, 0}));  // no direction, no hit
}

TEST_F(RayRow, SeesAColliderWhereItWasMoved) {
    // The quaternion is written w first, so this is no rotation. The box now spans y from 4.5 to
    // 5.5, and the cast upwards from its old centre must find it there without a step.
    world.setPlacement(boxes[0], {3, 5, 0}, glm::quat(1, 0, 0, 0));
    auto hit = world.rayCast({3, 0, 0}, {0, 1, 0}, 10);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->collider, boxes[0]);
    EXPECT_NEAR(hit->distance, 4.5f, 1e-4f);
}

TEST(RayShapes, HitRotatedBoxesSpheresCapsulesAndMeshesFromOutside) {
    PhysicsWorld world;
    ColliderDesc box = boxDesc({3, 0, 0}, {1, 1, 1});
    // Turning the box 30 degrees moves the face the ray meets to 3 - 0.5 / cos 30° = 2.4226, and
    // its normal from (-1, 0, 0) to (-0.866, 0, 0.5).
    box.rotation = glm::angleAxis(glm::radians(30.0f), glm::vec3(0, 1, 0));
    world.addCollider(box);
    ColliderDesc sphere;
    sphere.shape = Shape::sphere(0.5f);
    sphere.position = {0, 0, 3};
    world.addCollider(sphere);
    ColliderDesc capsule;
    capsule.shape = Shape::capsule(0.5f, 3.0f, 0);  // along x, from -1.5 to 1.5
    capsule.position = {0, 0, -3};
    world.addCollider(capsule);
    auto mesh = std::make_shared<TriangleMesh>();
    mesh->vertices = {{-1, 0, -1}, {1, 0, -1}, {1, 0, 1}, {-1, 0, 1}};
    // Both triangles are wound so that their normals point up. The cast from below still expects a
    // hit, with the normal turned to face the ray. Both mesh rays pass through x = z = 0.5, on the
    // diagonal the triangles share, so they must not slip between them.
    mesh->indices = {0, 2, 1, 0, 3, 2};
    ColliderDesc ground;
    ground.shape = Shape::triangles(mesh);
    ground.position = {0, -3, 0};
    world.addCollider(ground);

    struct Case {
        const char* what;
        glm::vec3 from, direction;
        float distance;
        glm::vec3 normal;
    };
    const Case cases[] = {
        {"turned box", {0, 0, 0}, {1, 0, 0}, 2.4226f, {-0.8660f, 0, 0.5f}},
        {"sphere", {0, 0, 0}, {0, 0, 1}, 2.5f, {0, 0, -1}},
        {"capsule side", {1, 0, 0}, {0, 0, -1}, 2.5f, {0, 0, 1}},
        {"capsule cap", {-4, 0, -3}, {1, 0, 0}, 2.5f, {-1, 0, 0}},
        {"mesh from above", {0.5f, 0, 0.5f}, {0, -1, 0}, 3.0f, {0, 1, 0}},
        {"mesh from below", {0.5f, -5, 0.5f}, {0, 1, 0}, 2.0f, {0, -1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto hit = world.rayCast(c.from, c.direction, 10);
        ASSERT_TRUE(hit);
        EXPECT_NEAR(hit->distance, c.distance, 1e-3f);
        EXPECT_NEAR(glm::length(hit->normal - c.normal), 0, 1e-3f);
        // Holds only for directions of length 1, as in all the cases above; a longer one would
        // need normalizing here first.
        EXPECT_NEAR(glm::length(hit->point - (c.from + c.direction * c.distance)), 0, 1e-3f);
    }
}

TEST(Overlap, FindsExactlyTheCollidersWithinTheRadius) {
    PhysicsWorld world;
    std::vector<ColliderId> inside, outside;
    // Returns the new collider's id, so each call can be filed straight into the list of what the
    // query should or shouldn't find.
    auto sphere = [&](glm::vec3 c, float r, int layer = 0, bool trigger = false) {
        ColliderDesc d;
        d.shape = Shape::sphere(r);
        d.position = c;
        d.layer = layer;
        d.trigger = trigger;
        return world.addCollider(d);
    };
    // Query: radius 2 around the origin.
    inside.push_back(sphere({2.4f, 0, 0}, 0.5f));                              // reaches to 1.9
    outside.push_back(sphere({2.6f, 0, 0}, 0.5f));                             // stops at 2.1
    inside.push_back(world.addCollider(boxDesc({0, 2.45f, 0}, {1, 1, 1})));    // face at 1.95
    outside.push_back(world.addCollider(boxDesc({0, -2.55f, 0}, {1, 1, 1})));  // face at 2.05
    // A box corner: its nearest point is (1.3, 1.3, 0), 1.84 away; a farther corner 2.12.
    inside.push_back(world.addCollider(boxDesc({-1.8f, 1.8f, 0}, {1, 1, 1})));
    // The nearest corner, (-1.5, -1.5, 0), lies inside the cube that bounds the query sphere, so a
    // test of bounding boxes alone would wrongly include it.
    outside.push_back(world.addCollider(boxDesc({-2.0f, -2.0f, 0}, {1, 1, 1})));
    ColliderId otherLayer = sphere({0, 0, 1.5f}, 0.2f, 3);
    ColliderId trigger = sphere({0, 0, -1.5f}, 0.2f, 0, true);

    std::vector<ColliderId> expected = inside;
    // The comparison is element by element, so this also pins that overlapSphere returns ids in
    // ascending order.
    std::sort(expected.begin(), expected.end());
    // Both small spheres are within the radius; the mask drops the one on layer 3, and the default
    // trigger setting drops the other.
    EXPECT_EQ(world.overlapSphere({0, 0, 0}, 2, ~layerBit(3)), expected);

    expected.push_back(otherLayer);
    expected.push_back(trigger);
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(world.overlapSphere({0, 0, 0}, 2, allLayers, TriggerQuery::Collide), expected);
    EXPECT_TRUE(world.overlapSphere({0, 0, 0}, 2, 0).empty());
}

// Triggers: a static trigger volume at x in 4..6 and colliders carried through it.
class TriggerVolume : public ::testing::Test {
  protected:
    void SetUp() override {
        ColliderDesc t = boxDesc({5, 0, 0}, {2, 2, 2});
        t.trigger = true;
        t.userId = 7;
        trigger = world.addCollider(t);
    }

    // Kinematic, because a static collider never pairs with the static trigger. The cube reaches
    // 0.25 to each side, so along x it overlaps the volume for centres between 3.75 and 6.25.
    ColliderId carried(glm::vec3 at, int layer = 0) {
        ColliderDesc d = boxDesc(at, {0.5f, 0.5f, 0.5f}, layer);
        d.motion = Motion::Kinematic;
        d.userId = 40;
        return world.addCollider(d);
    }

    void moveTo(ColliderId id, float x) {
        world.setPlacement(id, {x, 0, 0}, glm::quat(1, 0, 0, 0));
        step();
    }

    // Dispatch follows the step so that the pairs the step found are delivered at once. Each event
    // is recorded before onEvent runs, so a handler that changes the world can't keep its own
    // event out of the record.
    void step() {
        world.step(0.02f);
        world.dispatchTriggerEvents([&](const TriggerEvent& e) {
            seen.push_back(e);
            if (onEvent) onEvent(e);
        });
    }

    int count(TriggerPhase phase, ColliderId other) const {
        int n = 0;
        for (const TriggerEvent& e : seen) n += e.phase == phase && e.other == other;
        return n;
    }

    PhysicsWorld world;
    ColliderId trigger;
    // Never cleared between steps, so sizes and counts are totals since the test began.
    std::vector<TriggerEvent> seen;
    std::function<void(const TriggerEvent&)> onEvent;
};

TEST_F(TriggerVolume, ReportsEachEntryAndExitOnce) {
    ColliderId k = carried({0, 0, 0});
    // Enters at 4.0, stays through 5.5, leaves at 8.0 and enters again at 5.0. The moves to 2.0,
    // 4.5, 9.0 and 5.2 change nothing and must add no event, which leaves three.
    for (float x : {2.0f, 4.0f, 4.5f, 5.0f, 5.5f, 8.0f, 9.0f, 5.0f, 5.2f}) moveTo(k, x);
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].phase, TriggerPhase::Enter);
    EXPECT_EQ(seen[0].trigger, trigger);
    EXPECT_EQ(seen[0].other, k);
    EXPECT_EQ(seen[0].triggerUserId, 7u);
    EXPECT_EQ(seen[0].otherUserId, 40u);
    EXPECT_EQ(seen[1].phase, TriggerPhase::Exit);
    EXPECT_EQ(seen[2].phase, TriggerPhase::Enter);
}

TEST_F(TriggerVolume, StopsReportingOnceItsColliderIsDisabled) {
    ColliderId k = carried({5, 0, 0});
    step();
    ASSERT_EQ(count(TriggerPhase::Enter, k), 1);
    world.setEnabled(trigger, false);
    EXPECT_TRUE(world.hasTriggerEvents());  // the exit, at once
    step();
    EXPECT_EQ(count(TriggerPhase::Exit, k), 1);
    // Crosses the disabled volume twice and ends inside it, so enabling the trigger below must
    // report an entry although the collider doesn't move.
    for (float x : {0.0f, 5.0f, 0.0f, 5.0f}) moveTo(k, x);
    EXPECT_EQ(count(TriggerPhase::Enter, k), 1);
    world.setEnabled(trigger, true);
    step();
    EXPECT_EQ(count(TriggerPhase::Enter, k), 2);
}

TEST_F(TriggerVolume, ADisablingHandlerDropsTheEntriesNotYetDelivered) {
    // An objective area switches itself off on the first entry; a second collider entering
    // in the same step must not reach it.
    ColliderId a = carried({0, 0, 0});
    ColliderId b = carried({0, 0, 0});
    onEvent = [&](const TriggerEvent& e) {
        if (e.phase == TriggerPhase::Enter) world.setEnabled(e.trigger, false);
    };
    // Placed directly and not through moveTo, which would step after the first and put the two
    // entries in different steps.
    world.setPlacement(a, {5, 0, 0}, glm::quat(1, 0, 0, 0));
    world.setPlacement(b, {5, 0, 0}, glm::quat(1, 0, 0, 0));
    step();
    // One step delivers both events: disabling the trigger inside the handler drops the second
    // entry and queues an exit for the first, which the same dispatch still hands out. The test
    // leaves open which of the two colliders comes first.
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].phase, TriggerPhase::Enter);
    EXPECT_EQ(seen[1].phase, TriggerPhase::Exit);
    EXPECT_EQ(seen[1].other, seen[0].other);
}

TEST_F(TriggerVolume, RemovingTheOtherColliderEndsItsStay) {
    ColliderId k = carried({5, 0, 0});
    step();
    world.removeCollider(k);
    step();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1].phase, TriggerPhase::Exit);
    // The id no longer refers to a live collider here; it is only compared, never used to reach
    // the world.
    EXPECT_EQ(seen[1].other, k);
    EXPECT_EQ(seen[1].otherUserId, 40u);  // still names the object
}

// Three colliders stand inside the volume, each barred by a different rule: both static, layers
// that don't collide, and a pair told to ignore each other. None may produce an event.
TEST_F(TriggerVolume, CountsOnlyPairsThatCanMeet) {
    world.addCollider(boxDesc({5, 0, 0}, {0.5f, 0.5f, 0.5f}));  // static meets static: never
    world.setLayersCollide(0, 5, false);
    carried({5, 0, 0}, 5);
    ColliderId ignored = carried({5, 0, 0});
    world.setIgnoreCollision(trigger, ignored, true);
    step();
    EXPECT_TRUE(seen.empty());

    // Either side may be the trigger: a moving trigger meeting static level geometry counts.
    ColliderId lying = world.addCollider(boxDesc({20, 0, 0}, {0.5f, 0.5f, 0.5f}));
    ColliderDesc t = boxDesc({30, 0, 0}, {1, 1, 1});
    t.trigger = true;
    t.motion = Motion::Kinematic;
    ColliderId moving = world.addCollider(t);
    // Jumps from 30 to 20, well clear of the fixture's own trigger around 5, so the single event
    // can only come from this pair.
    world.setPlacement(moving, {20, 0, 0}, glm::quat(1, 0, 0, 0));
    step();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].trigger, moving);
    EXPECT_EQ(seen[0].other, lying);
}

TEST_F(TriggerVolume, SeesAMoverWalkIn) {
    MoverDesc d;
    d.position = {1, -1, 0};
    MoverId m = world.addMover(d);
    // Thirty moves of 4/30 carry the mover from x = 1 to the centre of the volume at 5. Many of
    // those steps overlap it, yet only one entry may be counted.
    for (int i = 0; i < 30; ++i) {
        world.move(m, {4.0f / 30, 0, 0}, 1.0f / 30);
        step();
    }
    EXPECT_EQ(count(TriggerPhase::Enter, world.moverCollider(m)), 1);
}

TEST(ColliderCheck, RejectsBadDescriptionsNamingTheValue) {
    PhysicsWorld world;
    Log::clearLines();
    struct Case {
        const char* what;
        ColliderDesc desc;
        const char* named;
    };
    ColliderDesc negative = boxDesc({0, 0, 0}, {1, -1, 1});
    ColliderDesc layer = boxDesc({0, 0, 0}, {1, 1, 1}, 40);
    ColliderDesc massless = boxDesc({0, 0, 0}, {1, 1, 1});
    massless.motion = Motion::Dynamic;
    massless.body.mass = 0;
    auto mesh = std::make_shared<TriangleMesh>();
    mesh->vertices = {{0, 0, 0}, {1, 0, 0}};
    // The third index, at position 2, has the value 2, but only vertices 0 and 1 exist; the
    // expected message names both numbers.
    mesh->indices = {0, 1, 2};
    ColliderDesc badMesh;
    badMesh.shape = Shape::triangles(mesh);
    ColliderDesc nanPlace = boxDesc({NAN, 0, 0}, {1, 1, 1});
    // Finite and positive, so it passes a plain sign or NaN check and is refused only for its
    // size.
    ColliderDesc huge = boxDesc({0, 0, 0}, {1, 1e30f, 1});
    ColliderDesc far = boxDesc({0, 0, 2e5f}, {1, 1, 1});
    const Case cases[] = {{"negative size", negative, "box size (1, -1, 1)"},
                          {"layer", layer, "layer 40"},
                          {"mass", massless, "mass 0"},
                          {"mesh index", badMesh, "mesh index 2 is 2"},
                          {"position", nanPlace, "position"},
                          {"huge size", huge, "box size (1, 1e+30, 1) is beyond the world's"},
                          {"far away", far, "position (0, 0, 200000) is beyond the world's"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A refused description yields an id that tests false, and the log must name the offending
        // value.
        EXPECT_FALSE(world.addCollider(c.desc));
        EXPECT_TRUE(Log::containsFragment(LogLevel::Error, c.named));
    }
    // A refusal must leave nothing behind, not even a partly made collider.
    EXPECT_EQ(world.colliderCount(), 0u);
}

TEST(ColliderHandles, AStaleHandleNeverReachesANewerCollider) {
    PhysicsWorld world;
    ColliderId first = world.addCollider(boxDesc({0, 0, 0}, {1, 1, 1}));
    world.removeCollider(first);
    ColliderId second = world.addCollider(boxDesc({0, 0, 0}, {1, 1, 1}));
    // Confirms that the slot really is reused; otherwise the checks below would pass without
    // testing anything. With equal slots, the rest of the id has to tell the two apart.
    EXPECT_EQ(first.slot, second.slot);
    EXPECT_FALSE(world.contains(first));
    // A call through the stale id must do nothing, rather than disable the collider now in that
    // slot.
    world.setEnabled(first, false);
    EXPECT_TRUE(world.enabled(second));
}

}  // namespace
}  // namespace dusk
