// Hinge and cone-twist joints of the collision world: they hold the bodies together at the
// anchor, keep to their limits however hard a body is pushed, and go with their colliders.
#include <gtest/gtest.h>

#include <cmath>
#include <glm/geometric.hpp>

#include "engine/physics/physics_world.h"

namespace dusk {
namespace {

constexpr float kJointStep = 0.02f;
constexpr float kPi = 3.14159265f;

struct JointRig {
    PhysicsWorld world;
    ColliderId post, rod;  // a static post and a rod of 1 m hanging from its foot at the origin

    JointRig() {
        ColliderDesc p;
        p.shape = Shape::box({0.2f, 0.2f, 0.2f});
        p.position = {0, 0.1f, 0};
        post = world.addCollider(p);
        ColliderDesc r;
        r.shape = Shape::capsule(0.05f, 1.0f);
        r.position = {0, -0.5f, 0};
        r.motion = Motion::Dynamic;
        r.body.mass = 2;
        rod = world.addCollider(r);
    }
    JointDesc desc(JointKind kind) const {
        JointDesc d;
        d.kind = kind;
        d.first = post;
        d.second = rod;
        return d;
    }
    // The rod's direction from the anchor to its far end.
    glm::vec3 rodDown() const {
        const Placement pl = world.placement(rod);
        return glm::normalize(pl.rotation * glm::vec3(0, -1, 0));
    }
    glm::vec3 rodTop() const {
        const Placement pl = world.placement(rod);
        return pl.position + pl.rotation * glm::vec3(0, 0.5f, 0);
    }
};

TEST(Joints, AHingeTurnsOnlyWithinItsLimitsAndOnlyAboutItsAxis) {
    // Limits 0..90 degrees about z; pushes that would swing it well past either end, and
    // one across the axis that a hinge must not let it follow.
    struct Case {
        const char* what;
        float torque;  // about the hinge's axis, every step
        float lo, hi;  // where the angle ends up
    };
    const Case cases[] = {
        {"forwards, past the upper limit", 15, 1.45f, 1.62f},
        {"backwards: it does not bend back", -15, -0.06f, 0.06f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        JointRig rig;
        JointDesc d = rig.desc(JointKind::Hinge);
        d.lower = 0;
        d.upper = kPi / 2;
        const JointId j = rig.world.addJoint(d);
        ASSERT_TRUE(rig.world.contains(j));
        float lowest = 10, highest = -10, acrossMost = 0;
        for (int i = 0; i < 150; ++i) {
            rig.world.addTorque(rig.rod, {5, 0, c.torque});  // x: across the axis
            rig.world.step(kJointStep);
            const float a = rig.world.hingeAngle(j);
            lowest = std::min(lowest, a);
            highest = std::max(highest, a);
            acrossMost = std::max(acrossMost, std::abs(rig.rodDown().z));
            EXPECT_LT(glm::length(rig.rodTop()), 0.05f) << "the rod comes off the hinge";
        }
        EXPECT_GE(lowest, -0.1f);
        EXPECT_LE(highest, kPi / 2 + 0.1f);
        EXPECT_GE(rig.world.hingeAngle(j), c.lo);
        EXPECT_LE(rig.world.hingeAngle(j), c.hi);
        EXPECT_LT(acrossMost, 0.05f) << "it turned about another axis";
    }
    // Positive is right-handed about the frame's z: swinging +x from hanging down.
    JointRig rig;
    JointDesc d = rig.desc(JointKind::Hinge);
    const JointId j = rig.world.addJoint(d);
    rig.world.setAngularVelocity(rig.rod, {0, 0, 1});
    rig.world.step(kJointStep);
    EXPECT_GT(rig.world.hingeAngle(j), 0.0f);
    EXPECT_GT(rig.rodDown().x, 0.0f);
}

TEST(Joints, AConeTwistJointKeepsItsBodyInsideTheConeAndOnTheAnchor) {
    JointRig rig;
    JointDesc d = rig.desc(JointKind::ConeTwist);
    // Twist axis along the rod (down), cone of 30 degrees.
    d.rotation = glm::angleAxis(-kPi / 2, glm::vec3(0, 0, 1));  // x to -y
    d.swingY = d.swingZ = glm::radians(30.0f);
    d.twist = glm::radians(20.0f);
    ASSERT_TRUE(rig.world.addJoint(d));
    float widest = 0;
    for (int i = 0; i < 150; ++i) {
        const glm::vec3 end = rig.world.placement(rig.rod).position + rig.rodDown() * 0.5f;
        rig.world.addForceAtPoint(rig.rod, {60, 0, i < 75 ? 40.0f : -40.0f}, end);
        rig.world.step(kJointStep);
        const float swing = std::acos(std::clamp(glm::dot(rig.rodDown(), {0, -1, 0}), -1.f, 1.f));
        widest = std::max(widest, swing);
        ASSERT_LT(glm::length(rig.rodTop()), 0.05f) << "the rod comes off the joint";
    }
    EXPECT_GT(widest, glm::radians(20.0f)) << "the push should swing it to the cone's edge";
    EXPECT_LT(widest, glm::radians(36.0f));
}

TEST(Joints, GoWithEitherColliderAndRestWhileOneIsDisabled) {
    {
        JointRig rig;
        const JointId j = rig.world.addJoint(rig.desc(JointKind::Hinge));
        rig.world.setEnabled(rig.post, false);
        for (int i = 0; i < 25; ++i) rig.world.step(kJointStep);
        EXPECT_LT(rig.world.placement(rig.rod).position.y, -1.0f) << "held by a disabled post";
        EXPECT_TRUE(rig.world.contains(j));
        rig.world.setEnabled(rig.post, true);
        rig.world.step(kJointStep);
        EXPECT_EQ(rig.world.jointCount(), 1u);
    }
    for (bool removeRod : {false, true}) {
        SCOPED_TRACE(removeRod ? "rod removed" : "post removed");
        JointRig rig;
        const JointId j = rig.world.addJoint(rig.desc(JointKind::ConeTwist));
        rig.world.removeCollider(removeRod ? rig.rod : rig.post);
        EXPECT_FALSE(rig.world.contains(j));
        EXPECT_EQ(rig.world.jointCount(), 0u);
        for (int i = 0; i < 5; ++i) rig.world.step(kJointStep);  // nothing left pointing at it
        const JointId again = rig.world.addJoint(rig.desc(JointKind::Hinge));
        EXPECT_FALSE(again) << "a joint to a removed collider";
        rig.world.removeJoint(j);  // a stale handle does nothing
    }
}

TEST(Joints, AKinematicBodyLeadsTheBodyItHolds) {
    // A post moved by its placement (as an animated bone would be) drags the rod along.
    JointRig rig;
    ASSERT_TRUE(rig.world.addJoint(rig.desc(JointKind::ConeTwist)));
    rig.world.setMotion(rig.post, Motion::Kinematic);  // after: the joint carries over
    for (int i = 1; i <= 50; ++i) {
        rig.world.setPlacement(rig.post, {i * 0.02f, 0.1f, 0}, glm::quat(1, 0, 0, 0));
        rig.world.step(kJointStep);
    }
    for (int i = 0; i < 50; ++i) rig.world.step(kJointStep);
    EXPECT_NEAR(rig.world.placement(rig.post).position.x, 1.0f, 1e-5f) << "the post is not pushed";
    EXPECT_LT(glm::distance(rig.rodTop(), glm::vec3(1, 0, 0)), 0.05f);
}

TEST(Joints, BadDescriptionsAreRefusedWithTheReason) {
    JointRig rig;
    ColliderDesc s;
    s.shape = Shape::sphere(0.1f);
    s.position = {3, 0, 0};
    const ColliderId other = rig.world.addCollider(s);
    struct Case {
        const char* what;
        void (*change)(JointDesc&, ColliderId other);
        const char* reason;
    };
    const Case cases[] = {
        {"one collider twice", [](JointDesc& d, ColliderId) { d.second = d.first; },
         "two different colliders"},
        {"no body", [](JointDesc& d, ColliderId o) { d.second = o; }, "rigid body"},
        {"hinge limits crossed",
         [](JointDesc& d, ColliderId) {
             d.lower = 1;
             d.upper = -1;
         },
         "above its upper limit"},
        {"cone wider than half a turn",
         [](JointDesc& d, ColliderId) {
             d.kind = JointKind::ConeTwist;
             d.swingY = 4;
         },
         "within 0..pi"},
        {"anchor not a number", [](JointDesc& d, ColliderId) { d.anchor.x = NAN; }, "not a number"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        JointDesc d = rig.desc(JointKind::Hinge);
        c.change(d, other);
        EXPECT_NE(rig.world.validate(d).find(c.reason), std::string::npos) << rig.world.validate(d);
        EXPECT_FALSE(rig.world.addJoint(d));
    }
    EXPECT_EQ(rig.world.jointCount(), 0u);
}

}  // namespace
}  // namespace dusk
