// The capsule character mover: collide-and-slide on Bullet's convex sweeps. A move is three
// passes: up by the step offset, sideways with sliding, then down again by what was climbed
// plus the caller's own downward motion. The sweeps use the capsule grown by the skin, so
// the real capsule always keeps the skin's width from what it touches.
#include <algorithm>
#include <cmath>

#include "engine/core/log.h"
#include "engine/physics/physics_internal.h"

namespace dusk {

using physics_internal::beyondLimit;
using physics_internal::Collider;
using physics_internal::colliderOf;
using physics_internal::finite;
using physics_internal::inWorld;
using physics_internal::Mover;
using physics_internal::NearestRay;
using physics_internal::PassResult;
using physics_internal::SweepHit;
using physics_internal::takeSlot;
using physics_internal::text;
using physics_internal::toBt;
using physics_internal::toGlm;

namespace {

// How far below its feet a mover still feels the ground, so that it stays grounded while
// walking with no downward motion of its own.
constexpr float groundProbe = 0.02f;
// Surfaces met per pass before the remaining motion is dropped.
constexpr int maxSlides = 4;
// After sliding, lean this far away from the surface so that the next sweep does not read
// the contact just left as a new hit.
constexpr float slideLean = 1e-4f;
// Overlap deeper than this is pushed out before a move.
constexpr float penetrationTolerance = 1e-3f;
// The gap Bullet's sweeps leave when they stop; pushes out end this far clear too.
constexpr float contactGap = 1e-3f;

btTransform at(glm::vec3 p) {
    btTransform t;
    t.setIdentity();
    t.setOrigin(toBt(p));
    return t;
}

glm::vec3 horizontal(glm::vec3 v) {
    return {v.x, 0.0f, v.z};
}

float capsuleHalfHeight(const MoverSettings& s) {
    return std::max(s.height * 0.5f, s.radius);
}

bool sameSettings(const MoverSettings& a, const MoverSettings& b) {
    return a.height == b.height && a.radius == b.radius && a.centre == b.centre &&
           a.stepOffset == b.stepOffset && a.slopeLimit == b.slopeLimit &&
           a.skinWidth == b.skinWidth;
}

struct MoverSweep : btCollisionWorld::ConvexResultCallback {
    const PhysicsWorld::Impl* impl = nullptr;
    const Collider* self = nullptr;
    btVector3 direction{0, 0, 0};
    SweepHit hit;

    bool needsCollision(btBroadphaseProxy* proxy) const override {
        const Collider* c = colliderOf(proxy);
        return c && impl->moverBlockedBy(*self, *c);
    }
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorld) override {
        btVector3 n = normalInWorld ? r.m_hitNormalLocal
                                    : r.m_hitCollisionObject->getWorldTransform().getBasis() *
                                          r.m_hitNormalLocal;
        const float length = n.length();
        if (length <= 0) return m_closestHitFraction;
        n /= length;
        // A surface the motion leaves is no obstacle.
        if (n.dot(direction) >= 0) return m_closestHitFraction;
        m_closestHitFraction = r.m_hitFraction;
        hit.hit = true;
        hit.fraction = r.m_hitFraction;
        hit.normal = toGlm(n);
        hit.point = toGlm(r.m_hitPointLocal);
        hit.collider = colliderOf(r.m_hitCollisionObject);
        return r.m_hitFraction;
    }
};

struct DeepestContact : btCollisionWorld::ContactResultCallback {
    const PhysicsWorld::Impl* impl = nullptr;
    const Collider* self = nullptr;
    const btCollisionObject* probe = nullptr;
    float depth = 0;  // most negative distance seen
    glm::vec3 push{0.0f};

    bool needsCollision(btBroadphaseProxy* proxy) const override {
        const Collider* c = colliderOf(proxy);
        return c && impl->moverBlockedBy(*self, *c);
    }
    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* a, int, int,
                             const btCollisionObjectWrapper*, int, int) override {
        const float d = cp.getDistance();
        if (d >= depth) return 0;
        depth = d;
        // The normal points from the second object to the first.
        const glm::vec3 n = toGlm(cp.m_normalWorldOnB);
        push = a->getCollisionObject() == probe ? n : -n;
        return 0;
    }
};

}  // namespace

// ---- Impl: mover passes

void PhysicsWorld::Impl::rebuildMoverShapes(Mover& m) {
    const MoverSettings& s = m.settings;
    const float cylinder = std::max(0.0f, s.height - 2.0f * s.radius);
    m.sweepShape = std::make_unique<btCapsuleShape>(s.radius + s.skinWidth, cylinder);
    Collider& c = moverCollider(m);
    c.shape = Shape::capsule(s.radius, s.height);
    c.centre = s.centre;
    const bool wasIn = c.inWorld;
    removeFromWorld(c);
    attachShape(c);
    if (wasIn) addToWorld(c);
}

void PhysicsWorld::Impl::placeMoverCollider(Mover& m) {
    Collider& c = moverCollider(m);
    c.position = m.position;
    c.centre = m.settings.centre;
    writeTransform(c);
}

SweepHit PhysicsWorld::Impl::sweep(const Mover& m, glm::vec3 fromCentre, glm::vec3 delta) const {
    MoverSweep cb;
    cb.impl = this;
    cb.self = &moverCollider(m);
    cb.direction = toBt(delta);
    world->convexSweepTest(m.sweepShape.get(), at(fromCentre), at(fromCentre + delta), cb);
    return cb.hit;
}

glm::vec3 PhysicsWorld::Impl::depenetrate(const Mover& m, glm::vec3 centre) {
    btCollisionObject probe;
    probe.setCollisionShape(m.sweepShape.get());
    for (int i = 0; i < maxSlides; ++i) {
        probe.setWorldTransform(at(centre));
        DeepestContact cb;
        cb.impl = this;
        cb.self = &moverCollider(m);
        cb.probe = &probe;
        world->contactTest(&probe, cb);
        if (cb.depth > -penetrationTolerance) break;
        centre += cb.push * (-cb.depth + contactGap);
    }
    return centre;
}

// Whether the ground under a downward hit can be stood on. On an edge (a step's rim) the
// sweep's normal leans with the capsule's round bottom; the surface itself, found by a short
// ray just beyond the contact, decides.
bool PhysicsWorld::Impl::walkableGround(const Mover& m, const SweepHit& hit,
                                        glm::vec3 centre) const {
    const float cosLimit = std::cos(glm::radians(m.settings.slopeLimit));
    if (hit.normal.y >= cosLimit) return true;
    if (!hit.collider) return false;
    glm::vec3 outward = horizontal(hit.point - centre);
    if (glm::length(outward) < 1e-5f) return false;
    outward = glm::normalize(outward);
    const glm::vec3 from = hit.point + outward * 0.01f + glm::vec3(0.0f, 0.05f, 0.0f);
    const glm::vec3 to = from - glm::vec3(0.0f, 0.1f, 0.0f);
    NearestRay ray;
    ray.target = hit.collider->object.get();
    world->rayTest(toBt(from), toBt(to), ray);
    if (!ray.hasHit()) return false;
    return ray.normal.normalized().y() >= cosLimit;
}

void PhysicsWorld::Impl::slide(const Mover& m, glm::vec3& centre, glm::vec3 motion, bool sideways,
                               float footY, PassResult& result) const {
    const float cosLimit = std::cos(glm::radians(m.settings.slopeLimit));
    glm::vec3 remaining = motion;
    glm::vec3 firstPlane(0.0f);
    for (int i = 0; i < maxSlides; ++i) {
        if (glm::dot(remaining, remaining) < 1e-12f) return;
        const SweepHit hit = sweep(m, centre, remaining);
        if (!hit.hit) {
            centre += remaining;
            return;
        }
        centre += remaining * hit.fraction;
        remaining *= 1.0f - hit.fraction;
        glm::vec3 plane = hit.normal;
        // Walking sideways, a slope is ground only below the step offset: higher up, the
        // round bottom meeting a ledge's rim must not carry the mover over it.
        const bool ground = hit.normal.y >= cosLimit &&
                            (!sideways || hit.point.y - footY <= m.settings.stepOffset + 1e-4f);
        if (ground) {
            result.flags.below = true;
        } else {
            if (hit.normal.y < -0.01f)
                result.flags.above = true;
            else
                result.flags.sides = true;
            // Walls and steep slopes stop sideways motion without lifting it.
            const glm::vec3 flat = horizontal(hit.normal);
            if (sideways && glm::length(flat) > 1e-3f) plane = glm::normalize(flat);
        }
        remaining -= plane * glm::dot(remaining, plane);
        if (i > 0 && glm::dot(remaining, firstPlane) < 0) {
            // Into a corner: only the crease of the two surfaces is left.
            const glm::vec3 crease = glm::cross(firstPlane, plane);
            if (glm::length(crease) < 1e-4f) return;
            const glm::vec3 along = glm::normalize(crease);
            remaining = along * glm::dot(remaining, along);
        }
        if (i == 0) firstPlane = plane;
        if (glm::dot(remaining, remaining) > 1e-12f) remaining += plane * slideLean;
    }
}

PassResult PhysicsWorld::Impl::passes(const Mover& m, glm::vec3 centre, glm::vec3 d,
                                      float stepUp) const {
    PassResult r;
    r.centre = centre;
    // The bottom of the grown capsule: ledge heights are measured from here.
    const float footY = centre.y - capsuleHalfHeight(m.settings) - m.settings.skinWidth;

    // Up: the step offset (walking) or the caller's own rise (jumping).
    const float up = stepUp + std::max(d.y, 0.0f);
    float climbed = 0;
    if (up > 0) {
        const SweepHit hit = sweep(m, r.centre, {0.0f, up, 0.0f});
        climbed = up * hit.fraction;
        r.centre.y += climbed;
        if (hit.hit && d.y > 0) r.flags.above = true;
    }

    const glm::vec3 side = horizontal(d);
    if (glm::dot(side, side) > 0) slide(m, r.centre, side, true, footY, r);

    // Down: back by what the step climbed, plus the caller's fall, feeling for ground. A
    // mover that walks on the ground also follows it down by up to the step offset, so it
    // keeps its feet going down stairs and slopes.
    if (d.y <= 0) {
        const float down = climbed - d.y;
        const float follow = m.grounded ? m.settings.stepOffset : 0.0f;
        const float reach = down + groundProbe + follow;
        const SweepHit hit = sweep(m, r.centre, {0.0f, -reach, 0.0f});
        const float dropped = reach * hit.fraction;
        const bool followed = dropped > down + groundProbe;
        const bool walkable =
            hit.hit && walkableGround(m, hit, r.centre + glm::vec3(0, -dropped, 0));
        if (!hit.hit || (followed && !walkable)) {
            r.centre.y -= down;
        } else {
            r.centre.y -= dropped;
            r.flags.below = true;
            // Landing on a rim higher than a step is no step either, however flat its top.
            if (hit.point.y - footY > m.settings.stepOffset + 1e-3f) r.steepLanding = true;
            if (!walkable) {
                // Too steep to stand on: the rest of the fall slides down it.
                r.steepLanding = true;
                if (down > dropped)
                    slide(m, r.centre, {0.0f, dropped - down, 0.0f}, false, footY, r);
            }
        }
    }
    return r;
}

// ---- PhysicsWorld: movers

std::string PhysicsWorld::validate(const MoverSettings& s) {
    auto positive = [](float v) { return finite(v) && v > 0; };
    auto notNegative = [](float v) { return finite(v) && v >= 0; };
    if (!positive(s.height))
        return "mover height " + std::to_string(s.height) + " must be positive";
    if (!positive(s.radius))
        return "mover radius " + std::to_string(s.radius) + " must be positive";
    if (!finite(s.centre)) return "mover centre " + text(s.centre) + " is not a number";
    if (!notNegative(s.stepOffset))
        return "mover step offset " + std::to_string(s.stepOffset) + " must not be negative";
    if (!finite(s.slopeLimit) || s.slopeLimit < 0 || s.slopeLimit > 90)
        return "mover slope limit " + std::to_string(s.slopeLimit) + " must be within 0..90";
    if (!notNegative(s.skinWidth))
        return "mover skin width " + std::to_string(s.skinWidth) + " must not be negative";
    if (!inWorld(s.height) || !inWorld(s.radius) || !inWorld(s.stepOffset) ||
        !inWorld(s.skinWidth) || !inWorld(s.centre))
        return "mover size (height " + std::to_string(s.height) + ", radius " +
               std::to_string(s.radius) + ", step offset " + std::to_string(s.stepOffset) +
               ", skin width " + std::to_string(s.skinWidth) + ", centre " + text(s.centre) + ")" +
               beyondLimit();
    return {};
}

MoverId PhysicsWorld::addMover(const MoverDesc& d) {
    std::string fault = validate(d.settings);
    if (fault.empty() && !inWorld(d.position))
        fault = "position " + text(d.position) +
                (finite(d.position) ? beyondLimit() : " is not a number");
    if (fault.empty() && (d.layer < 0 || d.layer >= layerCount))
        fault = "layer " + std::to_string(d.layer) + " is outside 0..31";
    if (!fault.empty()) {
        Log::error("physics: mover not added: " + fault);
        return {};
    }
    ColliderDesc cd;
    cd.shape = Shape::capsule(d.settings.radius, d.settings.height);
    cd.position = d.position;
    cd.centre = d.settings.centre;
    cd.layer = d.layer;
    cd.enabled = d.enabled;
    cd.motion = Motion::Kinematic;
    cd.userId = d.userId;
    const ColliderId collider = addCollider(cd);

    Impl& w = *impl_;
    Mover& m = takeSlot<Mover, MoverId>(w.movers, w.freeMovers);
    m.alive = true;
    m.collider = collider;
    m.settings = d.settings;
    m.position = d.position;
    w.find(collider)->mover = m.id;
    w.rebuildMoverShapes(m);
    w.placeMoverCollider(m);
    return m.id;
}

void PhysicsWorld::removeMover(MoverId id) {
    Mover* m = impl_->find(id);
    if (!m) return;
    Collider& c = impl_->moverCollider(*m);
    c.mover = {};
    removeCollider(c.id);
    const std::uint32_t generation = m->id.generation;
    *m = Mover{};
    m->id.generation = generation;
    impl_->freeMovers.push_back(id.slot);
}

bool PhysicsWorld::contains(MoverId id) const {
    return impl_->find(id) != nullptr;
}

ColliderId PhysicsWorld::moverCollider(MoverId id) const {
    const Mover* m = impl_->find(id);
    return m ? m->collider : ColliderId{};
}

CollisionFlags PhysicsWorld::move(MoverId id, glm::vec3 displacement, float dt) {
    Mover* found = impl_->find(id);
    if (!found) return {};
    Mover& m = *found;
    const Collider& c = impl_->moverCollider(m);
    if (!c.enabled) {
        m.flags = {};
        m.grounded = false;
        m.velocity = glm::vec3(0.0f);
        return {};
    }
    if (!inWorld(displacement)) {
        Log::error("physics: mover displacement " + text(displacement) +
                   (finite(displacement) ? beyondLimit() : " is not a number") +
                   "; the mover stays");
        return m.flags;
    }
    const glm::vec3 start = m.position;
    glm::vec3 centre = m.position + m.settings.centre;
    if (m.needsDepenetration || m.seenRevision != impl_->revision) {
        centre = impl_->depenetrate(m, centre);
        m.needsDepenetration = false;
        m.seenRevision = impl_->revision;
    }

    const bool walking = glm::length(horizontal(displacement)) > 1e-6f;
    const float stepUp = m.grounded && displacement.y <= 0 && walking ? m.settings.stepOffset : 0;
    PassResult r = impl_->passes(m, centre, displacement, stepUp);
    // A step that lands on a slope too steep to stand on, or on a rim too high, was no
    // step: walk level instead.
    if (stepUp > 0 && r.steepLanding) r = impl_->passes(m, centre, displacement, 0);
    // Lifted by the step offset, a mover under a low ceiling (crouched under a bar) meets
    // what it fits under level: when the stepped pass fell short of the way asked for,
    // walking level may get further, and then it does.
    else if (stepUp > 0) {
        const glm::vec3 want = horizontal(displacement), got = horizontal(r.centre - centre);
        if (glm::dot(got, got) < 0.81f * glm::dot(want, want)) {
            PassResult level = impl_->passes(m, centre, displacement, 0);
            const glm::vec3 b = horizontal(level.centre - centre);
            if (glm::dot(b, b) > glm::dot(got, got) + 1e-8f) r = level;
        }
    }

    m.position = r.centre - m.settings.centre;
    m.flags = r.flags;
    m.grounded = r.flags.below;
    m.velocity = dt > 0 && finite(dt) ? (m.position - start) / dt : glm::vec3(0.0f);
    impl_->placeMoverCollider(m);
    return m.flags;
}

bool PhysicsWorld::grounded(MoverId id) const {
    const Mover* m = impl_->find(id);
    return m && m->grounded;
}

CollisionFlags PhysicsWorld::collisionFlags(MoverId id) const {
    const Mover* m = impl_->find(id);
    return m ? m->flags : CollisionFlags{};
}

glm::vec3 PhysicsWorld::velocity(MoverId id) const {
    const Mover* m = impl_->find(id);
    return m ? m->velocity : glm::vec3(0.0f);
}

glm::vec3 PhysicsWorld::position(MoverId id) const {
    const Mover* m = impl_->find(id);
    return m ? m->position : glm::vec3(0.0f);
}

void PhysicsWorld::setPosition(MoverId id, glm::vec3 position) {
    Mover* m = impl_->find(id);
    if (!m) return;
    if (!inWorld(position)) {
        Log::error("physics: mover position " + text(position) +
                   (finite(position) ? beyondLimit() : " is not a number") + "; ignored");
        return;
    }
    m->position = position;
    m->grounded = false;
    m->velocity = glm::vec3(0.0f);
    m->needsDepenetration = true;
    impl_->placeMoverCollider(*m);
    ++impl_->revision;
}

MoverSettings PhysicsWorld::moverSettings(MoverId id) const {
    const Mover* m = impl_->find(id);
    return m ? m->settings : MoverSettings{};
}

void PhysicsWorld::setMoverSettings(MoverId id, const MoverSettings& settings) {
    Mover* m = impl_->find(id);
    if (!m || sameSettings(m->settings, settings)) return;
    if (const std::string fault = validate(settings); !fault.empty()) {
        Log::error("physics: mover settings ignored: " + fault);
        return;
    }
    m->settings = settings;
    impl_->rebuildMoverShapes(*m);
    impl_->placeMoverCollider(*m);
    m->needsDepenetration = true;
    ++impl_->revision;
}

void PhysicsWorld::setMoverHeight(MoverId id, float height) {
    MoverSettings s = moverSettings(id);
    s.height = height;
    setMoverSettings(id, s);
}

void PhysicsWorld::setMoverCentre(MoverId id, glm::vec3 centre) {
    MoverSettings s = moverSettings(id);
    s.centre = centre;
    setMoverSettings(id, s);
}

}  // namespace dusk
