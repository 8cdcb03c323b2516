// Inside of the collision world, shared by the physics sources only: the Bullet objects,
// the collider and mover records and the helpers that filter Bullet's pairs and queries.
// Nothing outside engine/physics includes this file.
#pragma once

#include <btBulletDynamicsCommon.h>

#include <array>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/physics/physics_world.h"
#include "engine/physics/static_broadphase.h"

namespace dusk::physics_internal {

inline btVector3 toBt(glm::vec3 v) {
    return {v.x, v.y, v.z};
}
inline glm::vec3 toGlm(const btVector3& v) {
    return {v.x(), v.y(), v.z()};
}
inline btQuaternion toBt(glm::quat q) {
    return {q.x, q.y, q.z, q.w};
}
inline glm::quat toGlm(const btQuaternion& q) {
    return {q.w(), q.x(), q.y(), q.z()};
}

bool finite(float v);
bool finite(glm::vec3 v);
bool finite(glm::quat q);
// Finite and no farther from zero than worldLimit.
bool inWorld(float v);
bool inWorld(glm::vec3 v);
std::string text(glm::vec3 v);
// " is beyond the world's limit of ...", for messages about such values.
std::string beyondLimit();

// Bullet's search structure for one triangle mesh, shared by every collider using it.
struct MeshShape {
    std::shared_ptr<const TriangleMesh> mesh;
    std::unique_ptr<btTriangleIndexVertexArray> triangles;
    std::unique_ptr<btBvhTriangleMeshShape> shape;
};

struct Collider {
    ColliderId id;
    bool alive = false;

    Shape shape;
    glm::vec3 position{0.0f};
    glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
    glm::vec3 centre{0.0f};
    int layer = 0;
    bool enabled = true;
    bool trigger = false;
    Motion motion = Motion::Static;
    BodySettings body;
    float friction = 0.5f;
    float restitution = 0.0f;
    std::uint64_t userId = 0;

    std::unique_ptr<btCollisionShape> ownShape;  // box, sphere, capsule
    std::shared_ptr<MeshShape> meshShape;        // mesh
    std::unique_ptr<btRigidBody> object;
    bool inWorld = false;
    MoverId mover;                    // set on a mover's own capsule
    std::vector<ColliderId> ignored;  // colliders it never touches
    std::vector<JointId> joints;      // that hold it

    bool dynamic() const { return motion == Motion::Dynamic; }
    btCollisionShape* btShape() const {
        return meshShape ? static_cast<btCollisionShape*>(meshShape->shape.get()) : ownShape.get();
    }
};

struct Joint {
    JointId id;
    bool alive = false;
    JointKind kind = JointKind::Hinge;
    ColliderId first, second;
    bool collideConnected = false;
    std::unique_ptr<btTypedConstraint> constraint;
    bool inWorld = false;
};

struct Mover {
    MoverId id;
    bool alive = false;
    ColliderId collider;
    MoverSettings settings;
    glm::vec3 position{0.0f};
    // The capsule grown by the skin: sweeps stop when it touches, leaving the real
    // capsule a skin's width away from everything.
    std::unique_ptr<btCapsuleShape> sweepShape;
    bool grounded = false;
    CollisionFlags flags;
    glm::vec3 velocity{0.0f};
    bool needsDepenetration = true;
    std::uint64_t seenRevision = 0;
};

inline Collider* colliderOf(const btCollisionObject* object) {
    return object ? static_cast<Collider*>(object->getUserPointer()) : nullptr;
}
inline Collider* colliderOf(const btBroadphaseProxy* proxy) {
    return colliderOf(static_cast<const btCollisionObject*>(proxy->m_clientObject));
}

// Which pairs reach Bullet's contact solver: solid pairs with a body in them. Triggers are
// handled by the world's own trigger pass.
struct PairFilter : btOverlapFilterCallback {
    const PhysicsWorld::Impl* impl = nullptr;
    bool needBroadphaseCollision(btBroadphaseProxy* a, btBroadphaseProxy* b) const override;
};

// One step's worth of mover passes.
struct PassResult {
    glm::vec3 centre{0.0f};
    CollisionFlags flags;
    bool steepLanding = false;
};

struct SweepHit {
    bool hit = false;
    float fraction = 1.0f;
    glm::vec3 normal{0.0f};
    glm::vec3 point{0.0f};
    const Collider* collider = nullptr;
};

using ColliderPair = std::pair<ColliderId, ColliderId>;  // trigger, other

// The nearest hit of a Bullet ray test, with its normal in world axes. `target`, when set,
// limits the test to that one object.
struct NearestRay : btCollisionWorld::RayResultCallback {
    const btCollisionObject* target = nullptr;
    btVector3 normal{0, 0, 0};

    bool needsCollision(btBroadphaseProxy* proxy) const override {
        return target ? proxy->m_clientObject == target
                      : btCollisionWorld::RayResultCallback::needsCollision(proxy);
    }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorld) override {
        m_closestHitFraction = r.m_hitFraction;
        m_collisionObject = r.m_collisionObject;
        normal = normalInWorld
                     ? r.m_hitNormalLocal
                     : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        return r.m_hitFraction;
    }
};

// Takes a slot for a new collider or mover: a freed one (its next generation, the entry
// reset) or a new one at the end. Generation 0 is never handed out: it marks empty handles.
template <class T, class Id>
T& takeSlot(std::vector<std::unique_ptr<T>>& slots, std::vector<std::uint32_t>& freeSlots) {
    std::uint32_t slot;
    std::uint32_t generation = 1;
    if (!freeSlots.empty()) {
        slot = freeSlots.back();
        freeSlots.pop_back();
        generation = slots[slot]->id.generation + 1;
        if (generation == 0) generation = 1;
        *slots[slot] = T{};
    } else {
        slot = static_cast<std::uint32_t>(slots.size());
        slots.push_back(std::make_unique<T>());
    }
    T& entry = *slots[slot];
    entry.id = Id{slot, generation};
    return entry;
}

}  // namespace dusk::physics_internal

namespace dusk {

struct PhysicsWorld::Impl {
    using Collider = physics_internal::Collider;
    using Mover = physics_internal::Mover;
    using Joint = physics_internal::Joint;

    Impl();
    ~Impl();

    std::unique_ptr<btDefaultCollisionConfiguration> config;
    std::unique_ptr<btCollisionDispatcher> dispatcher;
    std::unique_ptr<physics_internal::StaticBatchBroadphase> broadphase;
    std::unique_ptr<btSequentialImpulseConstraintSolver> solver;
    std::unique_ptr<btDiscreteDynamicsWorld> world;
    physics_internal::PairFilter filter;

    std::vector<std::unique_ptr<Collider>> colliders;  // by slot
    std::vector<std::uint32_t> freeColliders;
    std::size_t liveColliders = 0;
    std::vector<std::unique_ptr<Mover>> movers;
    std::vector<std::uint32_t> freeMovers;
    std::vector<std::unique_ptr<Joint>> joints;
    std::vector<std::uint32_t> freeJoints;
    std::size_t liveJoints = 0;
    std::map<const TriangleMesh*, std::weak_ptr<physics_internal::MeshShape>> meshCache;

    std::array<LayerMask, layerCount> layerMatrix{};
    glm::vec3 gravity{0.0f, -9.81f, 0.0f};
    // Bumped whenever something a mover can stand against appears, moves or grows; a mover
    // that sees a new revision checks itself for overlaps before its next move.
    std::uint64_t revision = 1;

    std::vector<physics_internal::ColliderPair> overlaps;  // sorted
    // Room updateTriggers reuses from step to step, so a steady step allocates nothing.
    std::vector<physics_internal::ColliderPair> overlapsNow, overlapsChanged;
    std::vector<Collider*> triggerCandidates;
    std::deque<TriggerEvent> pending;
    std::vector<std::pair<const btDbvtNode*, float>> rayStack;  // scratch of the ray walk

    // Records
    Collider* find(ColliderId id) const;
    Mover* find(MoverId id) const;
    Joint* find(JointId id) const;
    Collider& moverCollider(const Mover& mover) const;

    // Colliders
    std::unique_ptr<btCollisionShape> makeShape(const Shape& shape);
    void attachShape(Collider& c);
    void configureObject(Collider& c);
    void addToWorld(Collider& c);
    void removeFromWorld(Collider& c);
    void refreshInWorld(Collider& c);
    btTransform worldTransform(const Collider& c) const;
    void writeTransform(Collider& c);
    void touchedSolid(const Collider& c);

    // Joints: in Bullet's world exactly while both their colliders are.
    void refreshJoints(const Collider& c);
    void dropJoint(Joint& j);

    // Pair rules
    bool layersTouch(int a, int b) const { return (layerMatrix[a] & layerBit(b)) != 0; }
    bool ignoring(const Collider& a, const Collider& b) const;
    bool contactPair(const Collider& a, const Collider& b) const;
    bool triggerPair(const Collider& trigger, const Collider& other) const;
    bool moverBlockedBy(const Collider& self, const Collider& other) const;

    // Triggers
    void updateTriggers();
    void endOverlaps(ColliderId id);
    TriggerEvent event(TriggerPhase phase, const physics_internal::ColliderPair& pair) const;

    // Queries
    float rayLength(glm::vec3 origin, float maxDistance) const;

    // Movers
    void rebuildMoverShapes(Mover& m);
    physics_internal::SweepHit sweep(const Mover& m, glm::vec3 fromCentre, glm::vec3 delta) const;
    glm::vec3 depenetrate(const Mover& m, glm::vec3 centre);
    physics_internal::PassResult passes(const Mover& m, glm::vec3 centre, glm::vec3 displacement,
                                        float stepUp) const;
    void slide(const Mover& m, glm::vec3& centre, glm::vec3 motion, bool sideways, float footY,
               physics_internal::PassResult& result) const;
    bool walkableGround(const Mover& m, const physics_internal::SweepHit& hit,
                        glm::vec3 centre) const;
    void placeMoverCollider(Mover& m);
};

}  // namespace dusk
