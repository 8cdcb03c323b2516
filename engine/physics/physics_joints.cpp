// Joints of the collision world: Bullet hinge and cone-twist constraints between two
// colliders' bodies, in Bullet's world while both colliders are, gone with either.
#include <cmath>
#include <sstream>

#include "engine/core/log.h"
#include "engine/physics/physics_internal.h"

namespace dusk {

using physics_internal::Collider;
using physics_internal::finite;
using physics_internal::inWorld;
using physics_internal::Joint;
using physics_internal::takeSlot;
using physics_internal::text;
using physics_internal::toBt;

namespace {

constexpr float kPi = 3.14159265f;

// Rejects NaN and infinity, then allows a slack of 1e-4 at both ends, so a pi rounded differently
// by the caller still passes: 3.1416 is accepted against an upper bound of kPi, 3.1420 is not.
bool angleIn(float v, float lo, float hi) {
    return finite(v) && v >= lo - 1e-4f && v <= hi + 1e-4f;
}

// Returns an empty string when the limits are usable. Only the fields of the chosen kind are
// looked at, so values left in the other kind's fields do no harm.
std::string limitFault(const JointDesc& d) {
    std::ostringstream out;
    if (d.kind == JointKind::Hinge) {
        if (!angleIn(d.lower, -kPi, kPi) || !angleIn(d.upper, -kPi, kPi))
            out << "hinge limits " << d.lower << ".." << d.upper << " must lie within -pi..pi";
        else if (d.lower > d.upper)
            out << "hinge lower limit " << d.lower << " is above its upper limit " << d.upper;
    } else if (!angleIn(d.swingY, 0, kPi) || !angleIn(d.swingZ, 0, kPi) ||
               !angleIn(d.twist, 0, kPi)) {
        out << "cone-twist limits (swing " << d.swingY << ", " << d.swingZ << ", twist " << d.twist
            << ") must lie within 0..pi";
    }
    return out.str();
}

}  // namespace

// An id is a slot plus a generation. A joint that has been dropped, or a slot whose generation no
// longer matches the id, gives null, so an old id can not reach a newer joint.
Joint* PhysicsWorld::Impl::find(JointId id) const {
    if (!id || id.slot >= joints.size()) return nullptr;
    Joint* j = joints[id.slot].get();
    return j->alive && j->id.generation == id.generation ? j : nullptr;
}

// Call this after anything that changes whether a collider is in the world or dynamic. It compares
// the wanted state with j->inWorld, so repeated calls neither add a constraint twice nor remove an
// absent one.
void PhysicsWorld::Impl::refreshJoints(const Collider& c) {
    for (JointId id : c.joints) {
        Joint* j = find(id);
        if (!j) continue;
        const Collider* a = find(j->first);
        const Collider* b = find(j->second);
        // Bullet solves a constraint only between bodies in its world; one that holds no
        // simulated body has nothing to do.
        const bool want = a && b && a->inWorld && b->inWorld && (a->dynamic() || b->dynamic());
        if (want == j->inWorld) continue;
        // The second argument of addConstraint switches collisions between the two linked bodies
        // off, hence the negation.
        if (want)
            world->addConstraint(j->constraint.get(), !j->collideConnected);
        else
            world->removeConstraint(j->constraint.get());
        j->inWorld = want;
    }
}

// The constraint must leave Bullet's world before the record is reset, because the world holds a
// plain pointer to what the reset destroys.
void PhysicsWorld::Impl::dropJoint(Joint& j) {
    if (j.inWorld) world->removeConstraint(j.constraint.get());
    for (ColliderId side : {j.first, j.second}) {
        if (Collider* c = find(side)) std::erase(c->joints, j.id);
    }
    // The reset wipes the id, so slot and generation are read first; the generation is put back so
    // that the free record does not fall back to its default.
    const std::uint32_t slot = j.id.slot;
    const std::uint32_t generation = j.id.generation;
    j = Joint{};
    j.id.generation = generation;
    freeJoints.push_back(slot);
    --liveJoints;
}

// Returns the first fault found, or an empty string. The order matters: both colliders are
// resolved before they are dereferenced.
std::string PhysicsWorld::validate(const JointDesc& d) const {
    const Collider* a = impl_->find(d.first);
    const Collider* b = impl_->find(d.second);
    if (!a || !b) return "a joint needs two colliders of this world";
    if (a == b) return "a joint needs two different colliders";
    if (a->mover || b->mover) return "a mover's capsule can not be held by a joint";
    if (a->trigger || b->trigger) return "a trigger can not be held by a joint";
    if (!a->dynamic() && !b->dynamic()) return "a joint needs a rigid body on one side at least";
    if (!finite(d.anchor)) return "anchor " + text(d.anchor) + " is not a number";
    if (!inWorld(d.anchor)) return "anchor " + text(d.anchor) + physics_internal::beyondLimit();
    if (!finite(d.rotation) || glm::length(d.rotation) < 1e-6f)
        return "rotation is not a usable quaternion";
    return limitFault(d);
}

// Anchor and rotation are in world space. They are converted into each body's frame from where the
// bodies stand at this moment, so the present relative pose becomes the joint's zero angle. With
// the first body unrotated at x = 1 and the anchor at x = 3, inA has its origin at x = 2.
JointId PhysicsWorld::addJoint(const JointDesc& d) {
    if (const std::string fault = validate(d); !fault.empty()) {
        Log::error("physics: joint not added: " + fault);
        return {};
    }
    Impl& w = *impl_;
    Collider& a = *w.find(d.first);
    Collider& b = *w.find(d.second);
    btRigidBody& ba = *a.object;
    btRigidBody& bb = *b.object;
    const btTransform joint(toBt(glm::normalize(d.rotation)), toBt(d.anchor));
    const btTransform inA = ba.getWorldTransform().inverse() * joint;
    const btTransform inB = bb.getWorldTransform().inverse() * joint;

    Joint& j = takeSlot<Joint, JointId>(w.joints, w.freeJoints);
    j.alive = true;
    j.kind = d.kind;
    j.first = d.first;
    j.second = d.second;
    j.collideConnected = d.collideConnected;
    if (d.kind == JointKind::Hinge) {
        auto hinge = std::make_unique<btHingeConstraint>(ba, bb, inA, inB);
        // Bullet counts the angle the other way round (first relative to second).
        hinge->setLimit(-d.upper, -d.lower, 0.9f, 0.3f, 1.0f);
        j.constraint = std::move(hinge);
    } else {
        auto cone = std::make_unique<btConeTwistConstraint>(ba, bb, inA, inB);
        // Bullet's first swing span turns about the frame's z axis, the second about y.
        cone->setLimit(d.swingZ, d.swingY, d.twist, 1.0f, 0.3f, 1.0f);
        j.constraint = std::move(cone);
    }
    // Both lists must hold the id before refreshJoints runs, since that walks a's list to find the
    // new joint and put it into the world.
    a.joints.push_back(j.id);
    b.joints.push_back(j.id);
    ++w.liveJoints;
    w.refreshJoints(a);
    return j.id;
}

void PhysicsWorld::removeJoint(JointId id) {
    if (Joint* j = impl_->find(id)) impl_->dropJoint(*j);
}

bool PhysicsWorld::contains(JointId id) const {
    return impl_->find(id) != nullptr;
}

std::size_t PhysicsWorld::jointCount() const {
    return impl_->liveJoints;
}

// Negated to match the limits given to addJoint. An unknown id or a cone-twist joint also gives 0,
// which can not be told from a hinge at its starting pose.
float PhysicsWorld::hingeAngle(JointId id) const {
    const Joint* j = impl_->find(id);
    if (!j || j->kind != JointKind::Hinge) return 0.0f;
    return -static_cast<btHingeConstraint&>(*j->constraint).getHingeAngle();
}

}  // namespace dusk
