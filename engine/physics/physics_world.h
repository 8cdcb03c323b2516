// The collision world of one scene: colliders (static, kinematic, rigid bodies), trigger
// volumes and their entry and exit events, ray casts, sphere overlaps and capsule character
// movers. Built on Bullet, which stays behind this interface.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/physics/physics_types.h"

namespace dusk {

// Calls with a handle that names nothing (empty, removed, or of the wrong kind) do nothing
// and getters return defaults. Bad values (a negative size, a layer outside 0..31, a value
// that is not a number or lies beyond worldLimit) are logged as errors naming the value,
// and the call is ignored.
// Everything runs on one thread; a world is deterministic: the same calls in the same order
// give the same positions, bit for bit.
class PhysicsWorld {
  public:
    PhysicsWorld();
    ~PhysicsWorld();
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    // ---- The world

    // Gravity for rigid bodies (movers get theirs from the caller). Default (0, -9.81, 0).
    void setGravity(glm::vec3 gravity);
    glm::vec3 gravity() const;

    // Which layers touch: contacts, mover stops and trigger events. All pairs by default.
    // Ray casts and overlaps choose layers with their own mask instead.
    void setLayersCollide(int layerA, int layerB, bool collide);
    bool layersCollide(int layerA, int layerB) const;

    // Two colliders that never touch each other: no contact, no mover stop, no trigger
    // event. For a mover, pass its collider (moverCollider). Kept until either is removed.
    void setIgnoreCollision(ColliderId a, ColliderId b, bool ignore);
    bool ignoresCollision(ColliderId a, ColliderId b) const;

    // Advances the rigid bodies by dt seconds (one fixed step), then compares what overlaps
    // the enabled triggers with the previous step and queues entry and exit events.
    void step(float dt);

    // ---- Colliders

    // Empty when the description is usable, otherwise what is wrong with it.
    static std::string validate(const ColliderDesc& desc);
    // Returns the empty handle, with the reason logged, when validate() finds a fault.
    ColliderId addCollider(const ColliderDesc& desc);
    // Removing a collider ends its overlaps with exit events (see dispatchTriggerEvents).
    void removeCollider(ColliderId id);
    bool contains(ColliderId id) const;
    std::size_t colliderCount() const;

    // The owning object's world placement. For a dynamic body this teleports it, keeping
    // its velocity; afterwards placement() reads the simulated one.
    void setPlacement(ColliderId id, glm::vec3 position, glm::quat rotation);
    Placement placement(ColliderId id) const;
    void setShape(ColliderId id, const Shape& shape);
    Shape shape(ColliderId id) const;
    void setCentre(ColliderId id, glm::vec3 centre);
    glm::vec3 centre(ColliderId id) const;
    void setLayer(ColliderId id, int layer);
    int layer(ColliderId id) const;
    // A disabled collider is out of the world: no contacts, no hits, no events. Disabling
    // one ends its trigger overlaps at once (exit events; entries not yet delivered are
    // dropped).
    void setEnabled(ColliderId id, bool enabled);
    bool enabled(ColliderId id) const;
    void setTrigger(ColliderId id, bool trigger);
    bool isTrigger(ColliderId id) const;
    void setMotion(ColliderId id, Motion motion);
    Motion motion(ColliderId id) const;
    void setUserId(ColliderId id, std::uint64_t userId);
    std::uint64_t userId(ColliderId id) const;

    // ---- Rigid bodies: colliders whose motion is Dynamic; other colliders ignore these.

    void setBodySettings(ColliderId id, const BodySettings& settings);
    BodySettings bodySettings(ColliderId id) const;
    void addForce(ColliderId id, glm::vec3 force, ForceMode mode = ForceMode::Force,
                  Space space = Space::World);
    void addTorque(ColliderId id, glm::vec3 torque, ForceMode mode = ForceMode::Force,
                   Space space = Space::World);
    // A force (world axes) at a world point, turning the body as well (a bullet's push).
    void addForceAtPoint(ColliderId id, glm::vec3 force, glm::vec3 point,
                         ForceMode mode = ForceMode::Force);
    glm::vec3 linearVelocity(ColliderId id) const;
    void setLinearVelocity(ColliderId id, glm::vec3 velocity);
    glm::vec3 angularVelocity(ColliderId id) const;  // radians per second, world axes
    void setAngularVelocity(ColliderId id, glm::vec3 velocity);

    // ---- Joints between two colliders, at least one of them a rigid body. A joint acts
    // while both colliders are in the world (enabled) and goes when either is removed.

    // Empty when the description is usable here, otherwise what is wrong with it.
    std::string validate(const JointDesc& desc) const;
    // Returns the empty handle, with the reason logged, when validate() finds a fault.
    JointId addJoint(const JointDesc& desc);
    void removeJoint(JointId id);
    bool contains(JointId id) const;
    std::size_t jointCount() const;
    // A hinge's angle now (radians, see JointDesc); 0 for other joints.
    float hingeAngle(JointId id) const;

    // ---- Queries

    // The nearest collider on the ray within maxDistance whose layer is in the mask. A ray
    // does not hit a convex collider it starts inside. Triggers only with Collide.
    std::optional<RayHit> rayCast(glm::vec3 origin, glm::vec3 direction,
                                  float maxDistance = infiniteDistance, LayerMask mask = allLayers,
                                  TriggerQuery triggers = TriggerQuery::Ignore) const;
    // Every collider on the ray (its nearest point), nearest first.
    std::vector<RayHit> rayCastAll(glm::vec3 origin, glm::vec3 direction,
                                   float maxDistance = infiniteDistance, LayerMask mask = allLayers,
                                   TriggerQuery triggers = TriggerQuery::Ignore) const;
    // The colliders that reach into the sphere, in handle order.
    std::vector<ColliderId> overlapSphere(glm::vec3 centre, float radius,
                                          LayerMask mask = allLayers,
                                          TriggerQuery triggers = TriggerQuery::Ignore) const;

    // ---- Trigger events
    // A pair counts when one side is a trigger, both are enabled, their layers touch and at
    // least one is not Static (a body, a kinematic collider or a mover). Each entry is
    // reported once; the exit follows when they part, when either is disabled or removed,
    // or when the trigger stops being one.

    // Hands the queued events to `handler` in order. Events raised meanwhile (a handler
    // disables a collider) are handed out in the same call; a queued entry whose collider
    // has been disabled or removed is dropped together with its exit.
    void dispatchTriggerEvents(const TriggerHandler& handler);
    bool hasTriggerEvents() const;

    // ---- Character movers: capsules that the caller moves; they slide along static and
    // kinematic colliders and other movers, and pass through bodies and triggers.

    static std::string validate(const MoverSettings& settings);
    MoverId addMover(const MoverDesc& desc);
    void removeMover(MoverId id);
    bool contains(MoverId id) const;
    // The mover's own capsule as a collider (kinematic): rays and triggers see it, and the
    // collider calls for layer, enabled flag, user id and ignored pairs apply to the mover.
    ColliderId moverCollider(MoverId id) const;

    // Moves by `displacement` (gravity included by the caller), sliding along what it hits,
    // stepping up onto ledges no higher than the step offset and refusing slopes steeper
    // than the slope limit. Ground within 2 cm below counts; a grounded mover also follows
    // the ground down by up to the step offset (stairs, slopes), while a higher drop is a
    // fall. dt only serves the velocity. A disabled mover does not move.
    CollisionFlags move(MoverId id, glm::vec3 displacement, float dt);
    bool grounded(MoverId id) const;                  // ground below after the last move
    CollisionFlags collisionFlags(MoverId id) const;  // of the last move
    glm::vec3 velocity(MoverId id) const;             // distance actually moved / dt
    glm::vec3 position(MoverId id) const;
    // Puts the mover somewhere without sweeping, as a spawn does.
    void setPosition(MoverId id, glm::vec3 position);
    MoverSettings moverSettings(MoverId id) const;
    // Takes effect at once; the position stays, so shrinking the height with the centre at
    // half the height keeps the feet where they are (crouching).
    void setMoverSettings(MoverId id, const MoverSettings& settings);
    void setMoverHeight(MoverId id, float height);
    void setMoverCentre(MoverId id, glm::vec3 centre);

    // Opaque: defined in engine/physics/physics_internal.h, for the physics sources only.
    struct Impl;

  private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace dusk
