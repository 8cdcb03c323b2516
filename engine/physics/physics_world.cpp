// The collision world's set-up, its colliders and rigid bodies, and the fixed step. Every
// collider is one Bullet rigid body (mass 0 unless dynamic), with the shape centre folded
// into its transform so that no compound shapes are needed.
#include <algorithm>
#include <cmath>
#include <sstream>

#include "engine/core/log.h"
#include "engine/physics/physics_internal.h"

namespace dusk {

using physics_internal::beyondLimit;
using physics_internal::Collider;
using physics_internal::colliderOf;
using physics_internal::finite;
using physics_internal::inWorld;
using physics_internal::MeshShape;
using physics_internal::Mover;
using physics_internal::takeSlot;
using physics_internal::text;
using physics_internal::toBt;
using physics_internal::toGlm;

// attachShape gives Bullet the vertex array itself, with sizeof(glm::vec3) as the stride and
// PHY_FLOAT as the type. A padded vec3 or a btScalar of double precision would make Bullet misread
// it, so either one stops the build here.
static_assert(sizeof(glm::vec3) == 3 * sizeof(btScalar), "meshes are handed to Bullet in place");

namespace physics_internal {

bool finite(float v) {
    return std::isfinite(v);
}
bool finite(glm::vec3 v) {
    return finite(v.x) && finite(v.y) && finite(v.z);
}
bool finite(glm::quat q) {
    return finite(q.x) && finite(q.y) && finite(q.z) && finite(q.w);
}
// The limit itself is allowed, on either side of zero. NaN and infinity fail in finite(), so
// callers that want to name that fault separately test finite() first.
bool inWorld(float v) {
    return finite(v) && std::abs(v) <= worldLimit;
}
bool inWorld(glm::vec3 v) {
    return inWorld(v.x) && inWorld(v.y) && inWorld(v.z);
}

std::string text(glm::vec3 v) {
    std::ostringstream out;
    out << '(' << v.x << ", " << v.y << ", " << v.z << ')';
    return out.str();
}

// Starts with a space because it is appended to the value at fault, as in "box size (200000, 1, 1)
// is beyond the world's limit of 100000".
std::string beyondLimit() {
    std::ostringstream out;
    out << " is beyond the world's limit of " << worldLimit;
    return out.str();
}

// Bullet asks this when the broadphase finds two overlapping bounds, and keeps accepted pairs in
// its cache. A change to anything contactPair reads therefore needs refreshBroadphaseProxy, or the
// body taken out and added again, before it affects pairs already found.
bool PairFilter::needBroadphaseCollision(btBroadphaseProxy* a, btBroadphaseProxy* b) const {
    const Collider* ca = colliderOf(a);
    const Collider* cb = colliderOf(b);
    return ca && cb && impl->contactPair(*ca, *cb);
}

}  // namespace physics_internal

namespace {

// Half of the 1 mm minimum thickness, because Bullet boxes are built from half extents.
constexpr float minBoxHalf = 0.0005f;

// Returns an empty string for a usable shape, otherwise the first fault found. The tests for
// numbers come before the range tests, since a NaN passes comparisons such as "< 0" unnoticed. A
// box side of 0 is accepted because makeShape thickens it; a radius of 0 is refused.
std::string shapeFault(const Shape& s) {
    std::ostringstream out;
    switch (s.kind) {
        case ShapeKind::Box:
            if (!finite(s.size) || s.size.x < 0 || s.size.y < 0 || s.size.z < 0)
                out << "box size " << text(s.size) << " must be finite and not negative";
            else if (!inWorld(s.size))
                out << "box size " << text(s.size) << beyondLimit();
            break;
        case ShapeKind::Sphere:
            if (!finite(s.radius) || s.radius <= 0)
                out << "sphere radius " << s.radius << " must be positive";
            else if (!inWorld(s.radius))
                out << "sphere radius " << s.radius << beyondLimit();
            break;
        case ShapeKind::Capsule:
            if (!finite(s.radius) || s.radius <= 0)
                out << "capsule radius " << s.radius << " must be positive";
            else if (!finite(s.height) || s.height < 0)
                out << "capsule height " << s.height << " must not be negative";
            else if (!inWorld(s.radius) || !inWorld(s.height))
                out << "capsule radius " << s.radius << " or height " << s.height << beyondLimit();
            else if (s.axis < 0 || s.axis > 2)
                out << "capsule axis " << s.axis << " must be 0, 1 or 2";
            break;
        case ShapeKind::Mesh: {
            if (!s.mesh) {
                out << "mesh shape has no triangles";
                break;
            }
            const TriangleMesh& m = *s.mesh;
            if (m.indices.empty() || m.indices.size() % 3 != 0) {
                out << "mesh has " << m.indices.size()
                    << " indices; it needs three per triangle and at least one triangle";
                break;
            }
            // Bullet follows these indices into the vertex array without copying it, so one index
            // too high would read past its end. With 4 vertices the highest index accepted is 3.
            // The scan covers the whole mesh and its cost grows with the mesh's size.
            for (std::size_t i = 0; i < m.indices.size(); ++i) {
                if (m.indices[i] >= m.vertices.size()) {
                    out << "mesh index " << i << " is " << m.indices[i] << " but there are only "
                        << m.vertices.size() << " vertices";
                    return out.str();
                }
            }
            for (std::size_t i = 0; i < m.vertices.size(); ++i) {
                if (!finite(m.vertices[i])) {
                    out << "mesh vertex " << i << " is not a number";
                    return out.str();
                }
                if (!inWorld(m.vertices[i])) {
                    out << "mesh vertex " << i << " " << text(m.vertices[i]) << beyondLimit();
                    return out.str();
                }
            }
            break;
        }
    }
    return out.str();
}

// A mass of 0 is refused because Bullet takes it to mean an immovable body, which would contradict
// Motion::Dynamic. Both ends of the damping range are allowed.
std::string bodyFault(const BodySettings& b) {
    std::ostringstream out;
    if (!finite(b.mass) || b.mass <= 0)
        out << "body mass " << b.mass << " must be positive";
    else if (!finite(b.linearDamping) || b.linearDamping < 0 || b.linearDamping > 1)
        out << "body linear damping " << b.linearDamping << " must be within 0..1";
    else if (!finite(b.angularDamping) || b.angularDamping < 0 || b.angularDamping > 1)
        out << "body angular damping " << b.angularDamping << " must be within 0..1";
    return out.str();
}

// Besides checking the caller's value, this guards the indexing of layerMatrix and the shift in
// layerBit, neither of which tests its argument.
std::string layerFault(int layer) {
    if (layer >= 0 && layer < layerCount) return {};
    return "layer " + std::to_string(layer) + " is outside 0..31";
}

// The rotation need not have unit length, as addCollider and setPlacement normalise it afterwards.
// A quaternion shorter than 1e-6 is refused because dividing by its length would give no
// meaningful direction.
std::string placementFault(glm::vec3 position, glm::quat rotation) {
    if (!finite(position)) return "position " + text(position) + " is not a number";
    if (!inWorld(position)) return "position " + text(position) + beyondLimit();
    if (!finite(rotation) || glm::length(rotation) < 1e-6f)
        return "rotation is not a usable quaternion";
    return {};
}

// True means there was a fault and it has been logged, so callers can return on it directly. They
// mostly write "!c || report(...)", which makes a call on a removed collider return silently while
// a bad value on a live one is logged.
bool report(const std::string& fault, const char* what) {
    if (fault.empty()) return false;
    Log::error(std::string("physics: ") + what + ": " + fault);
    return true;
}

}  // namespace

// ---- Impl: records and Bullet objects

PhysicsWorld::Impl::Impl() {
    // Every layer touches every other until setLayersCollide clears a bit.
    layerMatrix.fill(allLayers);
    // The Bullet world keeps plain pointers to the four objects made before it and owns none of
    // them, so they have to be made first and outlive it.
    config = std::make_unique<btDefaultCollisionConfiguration>();
    dispatcher = std::make_unique<btCollisionDispatcher>(config.get());
    broadphase = std::make_unique<physics_internal::StaticBatchBroadphase>();
    solver = std::make_unique<btSequentialImpulseConstraintSolver>();
    world = std::make_unique<btDiscreteDynamicsWorld>(dispatcher.get(), broadphase.get(),
                                                      solver.get(), config.get());
    world->setGravity(toBt(gravity));
    // Chains of light limbs held to heavy bodies (a ragdoll) drift apart at their joints
    // and sink into the floor when they land under Bullet's usual ten passes.
    world->getSolverInfo().m_numIterations = 20;
    // Static colliders get their bounds refreshed when they are moved, not every step.
    world->setForceUpdateAllAabbs(false);
    // The filter calls contactPair through this pointer, so it is set before Bullet is given the
    // filter.
    filter.impl = this;
    world->getPairCache()->setOverlapFilterCallback(&filter);
    // Deep enough for any level's tree, so a ray in play never grows it.
    rayStack.reserve(256);
}

// Joints leave before the bodies they refer to, and the bodies leave before their own objects are
// freed. The pair cache holds a plain pointer to the filter, a member of this object, so that is
// cleared last, before the members are destroyed.
PhysicsWorld::Impl::~Impl() {
    for (auto& j : joints) {
        if (j->inWorld) world->removeConstraint(j->constraint.get());
    }
    for (auto& c : colliders) {
        if (c->inWorld) world->removeRigidBody(c->object.get());
    }
    world->getPairCache()->setOverlapFilterCallback(nullptr);
}

// The generation check is what makes old handles read as empty. If slot 3 was handed out with
// generation 1, removed, and reused with generation 2, the old handle {3, 1} finds a live record
// but gets nullptr.
Collider* PhysicsWorld::Impl::find(ColliderId id) const {
    if (!id || id.slot >= colliders.size()) return nullptr;
    Collider* c = colliders[id.slot].get();
    return c->alive && c->id.generation == id.generation ? c : nullptr;
}

Mover* PhysicsWorld::Impl::find(MoverId id) const {
    if (!id || id.slot >= movers.size()) return nullptr;
    Mover* m = movers[id.slot].get();
    return m->alive && m->id.generation == id.generation ? m : nullptr;
}

// Does no checking: the mover must be a live one. Its slot stays valid because removeCollider
// refuses to remove a mover's collider by itself.
Collider& PhysicsWorld::Impl::moverCollider(const Mover& mover) const {
    return *colliders[mover.collider.slot];
}

// Expects a shape that has passed shapeFault. A mesh gives nullptr, since attachShape builds or
// shares mesh shapes itself.
std::unique_ptr<btCollisionShape> PhysicsWorld::Impl::makeShape(const Shape& s) {
    switch (s.kind) {
        case ShapeKind::Box: {
            const glm::vec3 half = glm::max(s.size * 0.5f, glm::vec3(minBoxHalf));
            auto box = std::make_unique<btBoxShape>(toBt(half));
            // Bullet rounds box edges by the margin; keep thin boxes from turning inside out.
            const float smallest = std::min({half.x, half.y, half.z});
            // A cube of size 1 has a smallest half extent of 0.5 and keeps the margin of 0.04. A
            // box 0.02 thick has 0.01 and gets 0.002.
            box->setMargin(std::min(0.04f, 0.2f * smallest));
            return box;
        }
        case ShapeKind::Sphere:
            return std::make_unique<btSphereShape>(s.radius);
        case ShapeKind::Capsule: {
            // Bullet measures a capsule between the centres of its end caps, while Shape::height
            // includes the caps. Height 2 with radius 0.5 gives 1; height 0.6 with radius 0.5
            // would give -0.4 and is raised to 0, a sphere.
            const float cylinder = std::max(0.0f, s.height - 2.0f * s.radius);
            if (s.axis == 0) return std::make_unique<btCapsuleShapeX>(s.radius, cylinder);
            if (s.axis == 2) return std::make_unique<btCapsuleShapeZ>(s.radius, cylinder);
            return std::make_unique<btCapsuleShape>(s.radius, cylinder);
        }
        case ShapeKind::Mesh:
            break;
    }
    return nullptr;
}

// Gives the collider the Bullet shape for c.shape. The body must be out of the world when this
// runs on an existing collider, as in setShape, and configureObject has to follow because the
// inertia and sweep sizes come from the new shape.
void PhysicsWorld::Impl::attachShape(Collider& c) {
    // The old shapes are held until the function ends, so the body never points at a freed shape
    // before setCollisionShape replaces it. Holding the old mesh shape also keeps its cache entry
    // alive, so setting the same mesh again finds it and does not rebuild the tree.
    std::unique_ptr<btCollisionShape> oldShape = std::move(c.ownShape);
    std::shared_ptr<MeshShape> oldMesh = std::move(c.meshShape);
    if (c.shape.kind != ShapeKind::Mesh) {
        c.ownShape = makeShape(c.shape);
    } else {
        // The cache is keyed by the mesh's address, which a new mesh may reuse once the old one is
        // freed. A live entry can't be mistaken that way, because its MeshShape holds the mesh;
        // dead entries are swept out before the lookup.
        for (auto it = meshCache.begin(); it != meshCache.end();) {
            it = it->second.expired() ? meshCache.erase(it) : std::next(it);
        }
        auto found = meshCache.find(c.shape.mesh.get());
        if (found != meshCache.end()) c.meshShape = found->second.lock();
        if (!c.meshShape) {
            auto ms = std::make_shared<MeshShape>();
            // Bullet reads the vertices and indices in place, so the shape shares ownership of the
            // mesh. The arrays must keep their contents and storage as long as a collider uses
            // them.
            ms->mesh = c.shape.mesh;
            const TriangleMesh& m = *ms->mesh;
            btIndexedMesh part;
            part.m_numTriangles = static_cast<int>(m.indices.size() / 3);
            part.m_triangleIndexBase = reinterpret_cast<const unsigned char*>(m.indices.data());
            part.m_triangleIndexStride = 3 * sizeof(std::uint32_t);
            part.m_numVertices = static_cast<int>(m.vertices.size());
            part.m_vertexBase = reinterpret_cast<const unsigned char*>(m.vertices.data());
            part.m_vertexStride = sizeof(glm::vec3);
            part.m_indexType = PHY_INTEGER;
            part.m_vertexType = PHY_FLOAT;
            ms->triangles = std::make_unique<btTriangleIndexVertexArray>();
            ms->triangles->addIndexedMesh(part, PHY_INTEGER);
            // This constructor builds the search tree, the costly part. It happens for the first
            // collider of a mesh, and later ones with the same mesh pointer share the result. The
            // flag asks for a tree with compressed bounds.
            ms->shape = std::make_unique<btBvhTriangleMeshShape>(ms->triangles.get(), true);
            ms->shape->setMargin(0.0f);
            // The cache doesn't own the shape: its entry expires when the last collider using the
            // mesh lets go.
            meshCache[ms->mesh.get()] = ms;
            c.meshShape = std::move(ms);
        }
    }
    c.object->setCollisionShape(c.btShape());
}

// Brings the Bullet body in line with the record's mass, damping, gravity, motion and trigger
// flag. It can run again on the same body, so it sets what one motion needs and undoes what
// another left behind. The shape must be attached already, and the body should be out of the
// world, because Bullet sorts bodies by these flags when they are added.
void PhysicsWorld::Impl::configureObject(Collider& c) {
    btRigidBody& b = *c.object;
    b.setUserPointer(&c);
    b.setFriction(c.friction);
    b.setRestitution(c.restitution);
    // The three flags decided here are cleared first and then rebuilt, so none lingers from an
    // earlier motion or trigger setting. Other flags on the body are kept.
    const int kept = b.getCollisionFlags() & ~(btCollisionObject::CF_STATIC_OBJECT |
                                               btCollisionObject::CF_KINEMATIC_OBJECT |
                                               btCollisionObject::CF_NO_CONTACT_RESPONSE);
    b.setCollisionFlags(kept);
    if (c.dynamic()) {
        btVector3 inertia(0, 0, 0);
        c.btShape()->calculateLocalInertia(c.body.mass, inertia);
        b.setMassProps(c.body.mass, inertia);
        b.updateInertiaTensor();
        b.setDamping(c.body.linearDamping, c.body.angularDamping);
        if (c.body.useGravity) {
            b.setFlags(b.getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
            b.setGravity(toBt(gravity));
        } else {
            // Zero gravity alone would not last: Bullet writes the world's gravity into a body
            // when it is added or when the world's gravity changes, unless this flag is set.
            b.setFlags(b.getFlags() | BT_DISABLE_WORLD_GRAVITY);
            b.setGravity(btVector3(0, 0, 0));
        }
        // Small fast bodies (cases, grenades) sweep their motion so they do not tunnel.
        btVector3 lo, hi;
        btTransform identity;
        identity.setIdentity();
        c.btShape()->getAabb(identity, lo, hi);
        const btVector3 extent = hi - lo;
        const float smallest = std::min({extent.x(), extent.y(), extent.z()});
        // The thinnest side decides. For a body 0.1 thick, the sweep starts once a step moves it
        // more than 0.05 and uses a sphere of radius 0.04, which fits inside the body.
        b.setCcdMotionThreshold(0.5f * smallest);
        b.setCcdSweptSphereRadius(0.4f * smallest);
        // Forced because setActivationState does not replace DISABLE_DEACTIVATION. A collider that
        // was kinematic before would otherwise never fall asleep as a body.
        b.forceActivationState(ACTIVE_TAG);
        b.setDeactivationTime(0);
    } else {
        b.setMassProps(0, btVector3(0, 0, 0));
        // A collider that was dynamic until now must not carry its last velocity into contacts
        // with other bodies.
        b.setLinearVelocity(btVector3(0, 0, 0));
        b.setAngularVelocity(btVector3(0, 0, 0));
        b.setCcdMotionThreshold(0);
        if (c.motion == Motion::Kinematic) {
            // Setting a mass of 0 marked the body as static, so that flag is removed again here.
            // The body is kept awake because Bullet derives a kinematic body's velocity only while
            // it isn't sleeping.
            b.setCollisionFlags((b.getCollisionFlags() & ~btCollisionObject::CF_STATIC_OBJECT) |
                                btCollisionObject::CF_KINEMATIC_OBJECT);
            b.forceActivationState(DISABLE_DEACTIVATION);
        } else {
            b.forceActivationState(ISLAND_SLEEPING);
        }
    }
    // Done after the motion is settled, since the trigger flag combines with any of the three
    // motions.
    if (c.trigger) {
        b.setCollisionFlags(b.getCollisionFlags() | btCollisionObject::CF_NO_CONTACT_RESPONSE);
    }
}

// Does nothing for a disabled collider, so callers can remove, change and add again without
// checking. The group and mask let everything through, which leaves the decision to PairFilter.
void PhysicsWorld::Impl::addToWorld(Collider& c) {
    if (c.inWorld || !c.enabled) return;
    world->addRigidBody(c.object.get(), btBroadphaseProxy::DefaultFilter,
                        btBroadphaseProxy::AllFilter);
    c.inWorld = true;
    refreshJoints(c);
}

// The mirror of addToWorld: the flag changes first, then the joints are brought up to date while
// Bullet still holds the body, and the body leaves last.
void PhysicsWorld::Impl::removeFromWorld(Collider& c) {
    if (!c.inWorld) return;
    c.inWorld = false;
    refreshJoints(c);
    world->removeRigidBody(c.object.get());
}

// For changes Bullet takes note of only when a body is added. A disabled collider is configured
// and stays out. Overlaps and the revision are left to the caller, as setTrigger shows.
void PhysicsWorld::Impl::refreshInWorld(Collider& c) {
    removeFromWorld(c);
    configureObject(c);
    addToWorld(c);
}

// The body sits at the shape's centre, not at the object's position. With position (10, 0, 0),
// centre (1, 0, 0) and a quarter turn about y, the turned centre is (0, 0, -1) and the body lies
// at (10, 0, -1). placement() does the reverse.
btTransform PhysicsWorld::Impl::worldTransform(const Collider& c) const {
    return btTransform(toBt(c.rotation), toBt(c.position + c.rotation * c.centre));
}

// Moves the Bullet body to the placement in the record. For a dynamic body the record may lag
// behind the simulation, which is why setCentre and setMotion first copy placement() into it.
void PhysicsWorld::Impl::writeTransform(Collider& c) {
    const btTransform t = worldTransform(c);
    c.object->setWorldTransform(t);
    // A kinematic collider keeps its previous transform so that Bullet derives its velocity.
    if (c.motion != Motion::Kinematic) c.object->setInterpolationWorldTransform(t);
    // A sleeping body would hang where it was put, even in mid-air, until something touched it.
    if (c.dynamic()) c.object->activate(true);
    // Needed because the world does not refresh the bounds of sleeping and static objects at each
    // step; queries and the broadphase would go on using the old place.
    if (c.inWorld) world->updateSingleAabb(c.object.get());
}

// Leaves out dynamic bodies and triggers, the same two kinds that moverBlockedBy lets movers pass.
// The collider's current state is tested, so call this after the change.
void PhysicsWorld::Impl::touchedSolid(const Collider& c) {
    if (!c.dynamic() && !c.trigger) ++revision;
}

// Looking at one list is enough, because setIgnoreCollision writes both sides and removeCollider
// clears the partners' lists.
bool PhysicsWorld::Impl::ignoring(const Collider& a, const Collider& b) const {
    return std::find(a.ignored.begin(), a.ignored.end(), b.id) != a.ignored.end();
}

// Decides which pairs the solver handles. At least one side must be dynamic, so static and
// kinematic colliders never meet here, and triggers are left to triggerPair. The last test runs
// both ways because the mover may be either side: a mover against a body whose pushedByMovers is
// false gives no contact.
bool PhysicsWorld::Impl::contactPair(const Collider& a, const Collider& b) const {
    auto shoved = [](const Collider& mover, const Collider& body) {
        return !mover.mover || !body.dynamic() || body.body.pushedByMovers;
    };
    return !a.trigger && !b.trigger && (a.dynamic() || b.dynamic()) &&
           layersTouch(a.layer, b.layer) && !ignoring(a, b) && shoved(a, b) && shoved(b, a);
}

// Two static colliders are skipped; it takes a kinematic or dynamic one on either side to raise
// events. `other` may itself be a trigger.
bool PhysicsWorld::Impl::triggerPair(const Collider& trigger, const Collider& other) const {
    return &trigger != &other && layersTouch(trigger.layer, other.layer) &&
           !(trigger.motion == Motion::Static && other.motion == Motion::Static) &&
           !ignoring(trigger, other);
}

// Movers are stopped by static and kinematic solids, which includes other movers' capsules.
// Dynamic bodies do not block them; those pairs go through contactPair.
bool PhysicsWorld::Impl::moverBlockedBy(const Collider& self, const Collider& other) const {
    return &self != &other && !other.trigger && !other.dynamic() &&
           layersTouch(self.layer, other.layer) && !ignoring(self, other);
}

// ---- PhysicsWorld: the world

PhysicsWorld::PhysicsWorld() : impl_(std::make_unique<Impl>()) {}
// Defined here because destroying impl_ needs the complete Impl type.
PhysicsWorld::~PhysicsWorld() = default;

// The value is kept twice: Bullet applies its own copy to bodies in the world, and the field is
// what gravity() returns and configureObject gives to bodies set up later.
void PhysicsWorld::setGravity(glm::vec3 gravity) {
    if (report(finite(gravity) ? "" : "gravity " + text(gravity) + " is not a number",
               "gravity ignored"))
        return;
    impl_->gravity = gravity;
    impl_->world->setGravity(toBt(gravity));
}

glm::vec3 PhysicsWorld::gravity() const {
    return impl_->gravity;
}

void PhysicsWorld::setLayersCollide(int layerA, int layerB, bool collide) {
    std::string fault = layerFault(layerA);
    if (fault.empty()) fault = layerFault(layerB);
    if (report(fault, "layer pair ignored")) return;
    // The matrix is kept symmetric, so the order of the layers doesn't matter. For layers 2 and 5
    // this changes bit 5 of row 2 and bit 2 of row 5.
    auto set = [&](int a, int b) {
        if (collide)
            impl_->layerMatrix[a] |= layerBit(b);
        else
            impl_->layerMatrix[a] &= ~layerBit(b);
    };
    set(layerA, layerB);
    set(layerB, layerA);
    // Pairs already found by the broadphase were filtered under the old rule.
    for (auto& c : impl_->colliders) {
        // A contact needs a dynamic side, so refreshing the dynamic bodies covers all pairs the
        // new rule can affect. The refresh recreates the broadphase proxy, which puts its pairs
        // through the filter again.
        if (c->alive && c->inWorld && c->dynamic())
            impl_->world->refreshBroadphaseProxy(c->object.get());
    }
    ++impl_->revision;
}

bool PhysicsWorld::layersCollide(int layerA, int layerB) const {
    if (!layerFault(layerA).empty() || !layerFault(layerB).empty()) return false;
    return impl_->layersTouch(layerA, layerB);
}

void PhysicsWorld::setIgnoreCollision(ColliderId a, ColliderId b, bool ignore) {
    Collider* ca = impl_->find(a);
    Collider* cb = impl_->find(b);
    if (!ca || !cb || ca == cb) return;
    // Also keeps a repeated call from adding the same id to the lists twice.
    if (impl_->ignoring(*ca, *cb) == ignore) return;
    auto update = [&](Collider& self, ColliderId other) {
        if (ignore)
            self.ignored.push_back(other);
        else
            std::erase(self.ignored, other);
    };
    update(*ca, b);
    update(*cb, a);
    // Refreshing one side is enough, as the pair belongs to both.
    if (ca->inWorld) impl_->world->refreshBroadphaseProxy(ca->object.get());
    ++impl_->revision;
}

bool PhysicsWorld::ignoresCollision(ColliderId a, ColliderId b) const {
    Collider* ca = impl_->find(a);
    Collider* cb = impl_->find(b);
    return ca && cb && impl_->ignoring(*ca, *cb);
}

void PhysicsWorld::step(float dt) {
    if (finite(dt) && dt > 0) {
        // With 0 as the maximum number of substeps, Bullet advances by exactly dt in one go,
        // without saving up time or interpolating. The caller is therefore responsible for a
        // steady step length.
        impl_->world->stepSimulation(dt, 0, dt);
        // Bounds of the bodies as they stand after the step, for the trigger pass and for
        // queries made before the next step.
        impl_->world->updateAabbs();
    }
    // Runs even when dt is zero or unusable, so colliders moved by hand still get their trigger
    // pass.
    impl_->updateTriggers();
}

// ---- Colliders

std::string PhysicsWorld::validate(const ColliderDesc& d) {
    // Checks run until the first fault, and that one is returned; an empty string means the
    // description can be added. Nothing is logged here, so the component layer can ask without
    // side effects.
    std::string fault = shapeFault(d.shape);
    if (fault.empty()) fault = placementFault(d.position, d.rotation);
    if (fault.empty() && !finite(d.centre)) fault = "centre " + text(d.centre) + " is not a number";
    if (fault.empty() && !inWorld(d.centre)) fault = "centre " + text(d.centre) + beyondLimit();
    if (fault.empty()) fault = layerFault(d.layer);
    if (fault.empty() && d.motion == Motion::Dynamic) {
        if (d.shape.kind == ShapeKind::Mesh)
            fault = "a triangle mesh can not be a dynamic body";
        else
            fault = bodyFault(d.body);
    }
    if (fault.empty() && (!finite(d.friction) || d.friction < 0))
        fault = "friction " + std::to_string(d.friction) + " must not be negative";
    if (fault.empty() && (!finite(d.restitution) || d.restitution < 0))
        fault = "restitution " + std::to_string(d.restitution) + " must not be negative";
    return fault;
}

// The order of set-up matters: the shape comes before configureObject, which derives the inertia
// from it, and the transform before addToWorld, so the body enters the broadphase with its final
// bounds. On a fault an empty handle is returned and no slot is used.
ColliderId PhysicsWorld::addCollider(const ColliderDesc& d) {
    if (report(validate(d), "collider not added")) return {};
    Impl& w = *impl_;
    Collider& c = takeSlot<Collider, ColliderId>(w.colliders, w.freeColliders);
    c.alive = true;
    c.shape = d.shape;
    c.position = d.position;
    c.rotation = glm::normalize(d.rotation);
    c.centre = d.centre;
    c.layer = d.layer;
    c.enabled = d.enabled;
    c.trigger = d.trigger;
    c.motion = d.motion;
    c.body = d.body;
    c.friction = d.friction;
    c.restitution = d.restitution;
    c.userId = d.userId;
    // Made without mass, motion state or shape; the calls below supply the shape and the mass.
    c.object = std::make_unique<btRigidBody>(
        btRigidBody::btRigidBodyConstructionInfo(0, nullptr, nullptr));
    w.attachShape(c);
    w.configureObject(c);
    w.writeTransform(c);
    // writeTransform leaves this out for kinematic colliders. Without it the first step would see
    // a jump from the origin to the starting place and derive a huge velocity from it.
    c.object->setInterpolationWorldTransform(c.object->getWorldTransform());
    w.addToWorld(c);
    w.touchedSolid(c);
    ++w.liveColliders;
    return c.id;
}

void PhysicsWorld::removeCollider(ColliderId id) {
    Collider* c = impl_->find(id);
    if (!c) return;
    if (c->mover) {
        Log::error("physics: a mover's own collider is removed with its mover");
        return;
    }
    // Done while the handle still resolves and the record is intact.
    impl_->endOverlaps(id);
    // Copied: dropping a joint takes it off this collider's list.
    for (const std::vector<JointId> held = c->joints; JointId j : held) {
        if (auto* joint = impl_->find(j)) impl_->dropJoint(*joint);
    }
    // The partners hold this id in their own lists, and it would stay there as a dead entry.
    for (ColliderId other : c->ignored) {
        if (Collider* o = impl_->find(other)) std::erase(o->ignored, id);
    }
    // Must come before the record is reset, since the reset frees the Bullet body.
    impl_->removeFromWorld(*c);
    const std::uint32_t generation = c->id.generation;
    *c = Collider{};
    // The generation survives the reset so that the slot's next user can be told apart from
    // handles given out before.
    c->id.generation = generation;
    impl_->freeColliders.push_back(id.slot);
    --impl_->liveColliders;
}

bool PhysicsWorld::contains(ColliderId id) const {
    return impl_->find(id) != nullptr;
}

std::size_t PhysicsWorld::colliderCount() const {
    return impl_->liveColliders;
}

// A dynamic body is moved at once and keeps its velocity. For a mover, setPosition does the moving
// and the rotation is merely recorded.
void PhysicsWorld::setPlacement(ColliderId id, glm::vec3 position, glm::quat rotation) {
    Collider* c = impl_->find(id);
    if (!c || report(placementFault(position, rotation), "placement ignored")) return;
    if (c->mover) {
        setPosition(c->mover, position);
        c->rotation = glm::normalize(rotation);
        return;
    }
    c->position = position;
    c->rotation = glm::normalize(rotation);
    impl_->writeTransform(*c);
    impl_->touchedSolid(*c);
}

// The record is right for static and kinematic colliders, but a dynamic body is moved by Bullet,
// so its placement is worked back from the body. A body at (10, 0, -1) whose turned centre is (0,
// 0, -1) belongs to an object at (10, 0, 0). An unknown handle gives the default placement.
Placement PhysicsWorld::placement(ColliderId id) const {
    const Collider* c = impl_->find(id);
    if (!c) return {};
    if (!c->dynamic()) return {c->position, c->rotation};
    const btTransform& t = c->object->getWorldTransform();
    const glm::quat rotation = toGlm(t.getRotation());
    return {toGlm(t.getOrigin()) - rotation * c->centre, rotation};
}

void PhysicsWorld::setShape(ColliderId id, const Shape& shape) {
    Collider* c = impl_->find(id);
    if (!c) return;
    std::string fault = shapeFault(shape);
    if (fault.empty() && c->mover) fault = "a mover's capsule is set through its mover settings";
    if (fault.empty() && c->dynamic() && shape.kind == ShapeKind::Mesh)
        fault = "a triangle mesh can not be a dynamic body";
    if (report(fault, "shape not changed")) return;
    // The body leaves the world while its shape changes, so that no cached contact or bound of the
    // old shape remains; adding it again computes new bounds. Both calls do nothing for a disabled
    // collider.
    impl_->removeFromWorld(*c);
    c->shape = shape;
    impl_->attachShape(*c);
    impl_->configureObject(*c);
    impl_->addToWorld(*c);
    impl_->touchedSolid(*c);
}

Shape PhysicsWorld::shape(ColliderId id) const {
    const Collider* c = impl_->find(id);
    return c ? c->shape : Shape{};
}

void PhysicsWorld::setCentre(ColliderId id, glm::vec3 centre) {
    Collider* c = impl_->find(id);
    if (!c || report(inWorld(centre)  ? ""
                     : finite(centre) ? "centre " + text(centre) + beyondLimit()
                                      : "centre " + text(centre) + " is not a number",
                     "centre ignored"))
        return;
    if (c->mover) {
        setMoverCentre(c->mover, centre);
        return;
    }
    // Read before c->centre changes: for a dynamic body placement() subtracts the centre, and with
    // the new one it would report an object position that is off by the difference. The object
    // stays in place and the shape moves.
    const Placement p = placement(id);
    c->position = p.position;
    c->rotation = p.rotation;
    c->centre = centre;
    impl_->writeTransform(*c);
    impl_->touchedSolid(*c);
}

glm::vec3 PhysicsWorld::centre(ColliderId id) const {
    const Collider* c = impl_->find(id);
    return c ? c->centre : glm::vec3(0.0f);
}

void PhysicsWorld::setLayer(ColliderId id, int layer) {
    Collider* c = impl_->find(id);
    if (!c || report(layerFault(layer), "layer ignored") || c->layer == layer) return;
    c->layer = layer;
    // Refreshes the contact pairs only. triggerPair reads the layers afresh whenever it is called.
    if (c->inWorld) impl_->world->refreshBroadphaseProxy(c->object.get());
    impl_->touchedSolid(*c);
}

int PhysicsWorld::layer(ColliderId id) const {
    const Collider* c = impl_->find(id);
    return c ? c->layer : 0;
}

// Disabling keeps the handle, the settings, the ignore list and the joints' records; only the
// Bullet body leaves the world.
void PhysicsWorld::setEnabled(ColliderId id, bool enabled) {
    Collider* c = impl_->find(id);
    if (!c || c->enabled == enabled) return;
    c->enabled = enabled;
    if (!enabled) {
        impl_->endOverlaps(id);
        impl_->removeFromWorld(*c);
        return;
    }
    if (c->mover) {
        Mover& m = *impl_->find(c->mover);
        // Something may have been placed where the mover stands while its capsule was out of the
        // world, so it is marked to be pushed free.
        m.needsDepenetration = true;
        impl_->placeMoverCollider(m);
    }
    impl_->writeTransform(*c);
    impl_->addToWorld(*c);
    impl_->touchedSolid(*c);
}

bool PhysicsWorld::enabled(ColliderId id) const {
    const Collider* c = impl_->find(id);
    return c && c->enabled;
}

void PhysicsWorld::setTrigger(ColliderId id, bool trigger) {
    Collider* c = impl_->find(id);
    if (!c || c->trigger == trigger) return;
    if (c->mover) {
        Log::error("physics: a mover's capsule can not be a trigger");
        return;
    }
    // Overlaps are ended while the collider still has its old role, because the flag decides which
    // side of an event it is on.
    impl_->endOverlaps(id);
    c->trigger = trigger;
    impl_->refreshInWorld(*c);
    impl_->touchedSolid(*c);
}

bool PhysicsWorld::isTrigger(ColliderId id) const {
    const Collider* c = impl_->find(id);
    return c && c->trigger;
}

void PhysicsWorld::setMotion(ColliderId id, Motion motion) {
    Collider* c = impl_->find(id);
    if (!c || c->motion == motion) return;
    std::string fault;
    if (c->mover) fault = "a mover's capsule is always kinematic";
    if (fault.empty() && motion == Motion::Dynamic && c->shape.kind == ShapeKind::Mesh)
        fault = "a triangle mesh can not be a dynamic body";
    if (report(fault, "motion not changed")) return;
    // Read before c->motion changes, as placement() uses the motion to choose between the record
    // and the Bullet body. A body that fell to a new place thus stays there when it becomes
    // static.
    const Placement p = placement(id);
    c->position = p.position;
    c->rotation = p.rotation;
    impl_->removeFromWorld(*c);
    c->motion = motion;
    impl_->configureObject(*c);
    impl_->writeTransform(*c);
    // Sets the previous transform for a new kinematic collider too, so that it starts at rest.
    c->object->setInterpolationWorldTransform(c->object->getWorldTransform());
    impl_->addToWorld(*c);
    // touchedSolid would look at the new motion alone and miss a solid that has just become
    // dynamic, so the revision is raised directly.
    ++impl_->revision;
}

Motion PhysicsWorld::motion(ColliderId id) const {
    const Collider* c = impl_->find(id);
    return c ? c->motion : Motion::Static;
}

void PhysicsWorld::setUserId(ColliderId id, std::uint64_t userId) {
    if (Collider* c = impl_->find(id)) c->userId = userId;
}

std::uint64_t PhysicsWorld::userId(ColliderId id) const {
    const Collider* c = impl_->find(id);
    return c ? c->userId : 0;
}

// ---- Rigid bodies

namespace {

// The body functions below go through this, so on a static or kinematic collider, or an empty
// handle, setters do nothing and getters return zero, without a log entry.
Collider* bodyOf(const PhysicsWorld::Impl& w, ColliderId id) {
    Collider* c = w.find(id);
    return c && c->dynamic() ? c : nullptr;
}

}  // namespace

void PhysicsWorld::setBodySettings(ColliderId id, const BodySettings& settings) {
    Collider* c = impl_->find(id);
    if (!c || report(bodyFault(settings), "body settings ignored")) return;
    // Stored for other motions as well, where it waits until setMotion makes the collider dynamic.
    c->body = settings;
    if (!c->dynamic()) return;
    // Carried across the refresh, so a change of mass or damping in mid-flight doesn't alter the
    // body's speed or spin.
    const btVector3 linear = c->object->getLinearVelocity();
    const btVector3 angular = c->object->getAngularVelocity();
    impl_->refreshInWorld(*c);
    c->object->setLinearVelocity(linear);
    c->object->setAngularVelocity(angular);
}

BodySettings PhysicsWorld::bodySettings(ColliderId id) const {
    const Collider* c = impl_->find(id);
    return c ? c->body : BodySettings{};
}

void PhysicsWorld::addForce(ColliderId id, glm::vec3 force, ForceMode mode, Space space) {
    Collider* c = bodyOf(*impl_, id);
    if (!c ||
        report(finite(force) ? "" : "force " + text(force) + " is not a number", "force ignored"))
        return;
    btRigidBody& b = *c->object;
    btVector3 f = toBt(force);
    // Turns the vector from the body's axes into the world's, which is what Bullet expects. The
    // length is unchanged.
    if (space == Space::Local) f = b.getWorldTransform().getBasis() * f;
    // Bullet does not move a sleeping body, so it is woken before the force is applied.
    b.activate(true);
    switch (mode) {
        case ForceMode::Force:
            b.applyCentralForce(f);
            break;
        case ForceMode::Acceleration:
            // The mass cancels out in the step: an acceleration of 2 on a mass of 5 becomes a
            // force of 10, and 10 / 5 is 2 again.
            b.applyCentralForce(f * c->body.mass);
            break;
        case ForceMode::Impulse:
            b.applyCentralImpulse(f);
            break;
        case ForceMode::VelocityChange:
            b.setLinearVelocity(b.getLinearVelocity() + f);
            break;
    }
}

void PhysicsWorld::addTorque(ColliderId id, glm::vec3 torque, ForceMode mode, Space space) {
    Collider* c = bodyOf(*impl_, id);
    if (!c || report(finite(torque) ? "" : "torque " + text(torque) + " is not a number",
                     "torque ignored"))
        return;
    btRigidBody& b = *c->object;
    btVector3 t = toBt(torque);
    if (space == Space::Local) t = b.getWorldTransform().getBasis() * t;
    b.activate(true);
    switch (mode) {
        case ForceMode::Force:
            b.applyTorque(t);
            break;
        case ForceMode::Acceleration:
            // Torque is inertia times angular acceleration. Bullet stores the inverse inertia, so
            // it is inverted back; the world version is used because t is in world axes by now.
            // With an inertia of 4 about the axis, an acceleration of 3 needs a torque of 12.
            b.applyTorque(b.getInvInertiaTensorWorld().inverse() * t);
            break;
        case ForceMode::Impulse:
            b.applyTorqueImpulse(t);
            break;
        case ForceMode::VelocityChange:
            b.setAngularVelocity(b.getAngularVelocity() + t);
            break;
    }
}

void PhysicsWorld::addForceAtPoint(ColliderId id, glm::vec3 force, glm::vec3 point,
                                   ForceMode mode) {
    Collider* c = bodyOf(*impl_, id);
    if (!c || report(finite(force) && finite(point)
                         ? ""
                         : "force " + text(force) + " at " + text(point) + " is not a number",
                     "force ignored"))
        return;
    btRigidBody& b = *c->object;
    // The lever arm runs from the centre of mass, which is the shape's centre and not the object's
    // position. A force through that centre causes no spin.
    const btVector3 arm = toBt(point) - b.getWorldTransform().getOrigin();
    const btVector3 f = toBt(force);
    b.activate(true);
    switch (mode) {
        case ForceMode::Force:
            b.applyForce(f, arm);
            break;
        case ForceMode::Acceleration:
            b.applyForce(f * c->body.mass, arm);
            break;
        case ForceMode::Impulse:
            b.applyImpulse(f, arm);
            break;
        case ForceMode::VelocityChange:
            // The centre's velocity changes by exactly the given vector, because the mass cancels.
            // The added spin still depends on the arm and the body's inertia.
            b.applyImpulse(f * c->body.mass, arm);
            break;
    }
}

glm::vec3 PhysicsWorld::linearVelocity(ColliderId id) const {
    const Collider* c = bodyOf(*impl_, id);
    return c ? toGlm(c->object->getLinearVelocity()) : glm::vec3(0.0f);
}

void PhysicsWorld::setLinearVelocity(ColliderId id, glm::vec3 velocity) {
    Collider* c = bodyOf(*impl_, id);
    if (!c || report(finite(velocity) ? "" : "velocity " + text(velocity) + " is not a number",
                     "velocity ignored"))
        return;
    // A velocity set on a sleeping body would have no effect until something else woke it.
    c->object->activate(true);
    c->object->setLinearVelocity(toBt(velocity));
}

glm::vec3 PhysicsWorld::angularVelocity(ColliderId id) const {
    const Collider* c = bodyOf(*impl_, id);
    return c ? toGlm(c->object->getAngularVelocity()) : glm::vec3(0.0f);
}

void PhysicsWorld::setAngularVelocity(ColliderId id, glm::vec3 velocity) {
    Collider* c = bodyOf(*impl_, id);
    if (!c ||
        report(finite(velocity) ? "" : "angular velocity " + text(velocity) + " is not a number",
               "angular velocity ignored"))
        return;
    c->object->activate(true);
    c->object->setAngularVelocity(toBt(velocity));
}

// ---- Shapes

Shape Shape::box(glm::vec3 size) {
    // These makers fill in just the fields their kind uses and check nothing; faults come to light
    // when the shape reaches addCollider or setShape.
    Shape s;
    s.kind = ShapeKind::Box;
    s.size = size;
    return s;
}

Shape Shape::sphere(float radius) {
    Shape s;
    s.kind = ShapeKind::Sphere;
    s.radius = radius;
    return s;
}

Shape Shape::capsule(float radius, float height, int axis) {
    Shape s;
    s.kind = ShapeKind::Capsule;
    s.radius = radius;
    s.height = height;
    s.axis = axis;
    return s;
}

Shape Shape::triangles(std::shared_ptr<const TriangleMesh> mesh) {
    Shape s;
    s.kind = ShapeKind::Mesh;
    // Pass the same pointer for colliders that share geometry. The search tree is cached by the
    // mesh's address, so an equal copy gets a tree of its own.
    s.mesh = std::move(mesh);
    return s;
}

}  // namespace dusk
