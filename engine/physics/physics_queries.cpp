// Ray casts, sphere overlaps and the trigger pass that turns overlaps into entry and exit
// events, all filtered by the world's own layer, trigger and ignore rules.
#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/core/log.h"
#include "engine/physics/physics_internal.h"

namespace dusk {

using physics_internal::Collider;
using physics_internal::colliderOf;
using physics_internal::ColliderPair;
using physics_internal::finite;
using physics_internal::NearestRay;
using physics_internal::StaticBatchBroadphase;
using physics_internal::toBt;
using physics_internal::toGlm;

namespace {

// A null collider is refused here, so callers can pass the result of colliderOf straight in.
struct QueryFilter {
    LayerMask mask = allLayers;
    bool triggers = false;

    bool accepts(const Collider* c) const {
        return c && (mask & layerBit(c->layer)) != 0 && (triggers || !c->trigger);
    }
};

// One ray: unit direction, lengths along it.
struct Ray {
    glm::vec3 from{0.0f};
    glm::vec3 dir{0.0f};
};

// Where the ray enters an axis-aligned box within [0, tmax]; an origin inside gives 0.
bool enters(const Ray& r, const btVector3& lo, const btVector3& hi, float tmax, float& entry) {
    // t0 and t1 bound the stretch of the ray that lies between the planes of all axes handled so
    // far. From x = -5 along +x against a box from -1 to 1, the x axis gives 4..6 and entry
    // becomes 4. Starting t0 at 0 is what clamps the entry for an origin inside.
    float t0 = 0, t1 = tmax;
    for (int a = 0; a < 3; ++a) {
        const float o = r.from[a], d = r.dir[a];
        // The ray runs parallel to this pair of planes. Dividing would give infinity or NaN, so it
        // is enough to ask whether the origin lies between them.
        if (std::abs(d) < 1e-12f) {
            if (o < lo[a] || o > hi[a]) return false;
            continue;
        }
        float ta = (lo[a] - o) / d, tb = (hi[a] - o) / d;
        if (ta > tb) std::swap(ta, tb);
        t0 = std::max(t0, ta);
        t1 = std::min(t1, tb);
        if (t0 > t1) return false;
    }
    entry = t0;
    return true;
}

// Solves the ray in the box's own axes, where the box is centred on zero. A rigid transform keeps
// lengths, so the distance found there is also the distance in the world. dist and normal are
// written only on a hit.
bool rayBox(const Ray& r, const btTransform& t, const btVector3& half, float tmax, float& dist,
            glm::vec3& normal) {
    const btVector3 o = t.invXform(toBt(r.from));
    // A vector times a matrix multiplies by the transpose, which for a rotation is its inverse.
    const btVector3 d = toBt(r.dir) * t.getBasis();  // into the box's axes
    float tEnter = -std::numeric_limits<float>::infinity();
    float tExit = std::numeric_limits<float>::infinity();
    int axis = -1;
    float side = 0;
    for (int a = 0; a < 3; ++a) {
        if (std::abs(d[a]) < 1e-12f) {
            if (std::abs(o[a]) > half[a]) return false;
            continue;
        }
        float ta = (-half[a] - o[a]) / d[a], tb = (half[a] - o[a]) / d[a];
        // The sign of the face being entered. Moving along +x from x = -5 towards a half extent of
        // 1, the ray meets the -x face at 4 and leaves at 6, so the sign is -1; travelling the
        // other way swaps the two distances and makes it +1.
        float s = -1;
        if (ta > tb) {
            std::swap(ta, tb);
            s = 1;
        }
        // The last pair of planes to be entered is the face that is hit. The comparison is strict,
        // so a ray that meets an edge exactly keeps the normal of the earlier axis.
        if (ta > tEnter) {
            tEnter = ta;
            axis = a;
            side = s;
        }
        tExit = std::min(tExit, tb);
    }
    // Starting inside (tEnter < 0 <= tExit) is no hit, as for every convex collider.
    if (axis < 0 || tEnter > tExit || tEnter < 0 || tEnter > tmax) return false;
    btVector3 n(0, 0, 0);
    n[axis] = side;
    dist = tEnter;
    // The normal was found in the box's axes and is turned back into the world's.
    normal = toGlm(t.getBasis() * n);
    return true;
}

// Solves t*t + 2*b*t + c = 0, which has this short form only because the direction has unit
// length. From 5 away, heading for the centre of a sphere of radius 1: b = -5, c = 24, disc = 1,
// and the nearer root is 5 - 1 = 4.
bool raySphere(const Ray& r, glm::vec3 centre, float radius, float tmax, float& dist,
               glm::vec3& normal) {
    const glm::vec3 m = r.from - centre;
    const float b = glm::dot(m, r.dir);
    const float c = glm::dot(m, m) - radius * radius;
    if (c < 0 || b > 0) return false;  // starts inside, or points away
    const float disc = b * b - c;
    if (disc < 0) return false;
    const float t = -b - std::sqrt(disc);
    if (t > tmax) return false;
    // An origin on the surface can give a root slightly below zero through rounding.
    dist = std::max(t, 0.0f);
    normal = glm::normalize(r.from + r.dir * dist - centre);
    return true;
}

// The ray against one collider, nearer than tmax. Boxes and spheres are solved directly;
// capsules and meshes go to Bullet, over a ray `length` long.
bool rayCollider(const Collider& c, const Ray& r, float length, float tmax, float& dist,
                 glm::vec3& normal) {
    const btCollisionObject& object = *c.object;
    const btTransform& t = object.getWorldTransform();
    const btCollisionShape* shape = c.btShape();
    switch (shape->getShapeType()) {
        case BOX_SHAPE_PROXYTYPE:
            // The half extents with the margin are the full size of the box; those without it
            // would put the faces too far in.
            return rayBox(r, t, static_cast<const btBoxShape*>(shape)->getHalfExtentsWithMargin(),
                          tmax, dist, normal);
        case SPHERE_SHAPE_PROXYTYPE:
            return raySphere(r, toGlm(t.getOrigin()),
                             static_cast<const btSphereShape*>(shape)->getRadius(), tmax, dist,
                             normal);
        default:
            break;
    }
    btTransform from, to;
    from.setIdentity();
    to.setIdentity();
    from.setOrigin(toBt(r.from));
    // The segment spans the whole length rather than tmax, so fractions mean the same for every
    // collider tested along one ray.
    to.setOrigin(toBt(r.from + r.dir * length));
    NearestRay cb;
    // Bullet measures hits as a fraction of the segment and drops those beyond the closest so far.
    // Starting from the current limit rejects farther hits early: with length 20 and tmax 5 the
    // start is 0.25, and a hit at 0.2 becomes a distance of 4. length is above zero here, because
    // usableRay demands a positive maximum and rayLength adds 1 to an endless one.
    cb.m_closestHitFraction = tmax / length;
    btCollisionWorld::rayTestSingle(from, to, const_cast<btCollisionObject*>(&object), shape, t,
                                    cb);
    if (!cb.hasHit()) return false;
    dist = cb.m_closestHitFraction * length;
    const float n = cb.normal.length();
    // A normal of zero length stays zero instead of becoming NaN through the division.
    normal = n > 0 ? toGlm(cb.normal / n) : glm::vec3(0.0f);
    return true;
}

// Walks the broadphase trees nearest node first, skipping whatever lies beyond tmax, which
// `visit` may shorten as it finds hits.
template <class Visit>
void walkRay(StaticBatchBroadphase& broadphase, const Ray& r, float& tmax,
             std::vector<std::pair<const btDbvtNode*, float>>& stack, Visit&& visit) {
    // The walk sees only what is already in the trees, so colliders waiting to be placed must go
    // in first or the ray would miss them.
    broadphase.placePending();
    // tmax is carried from one tree to the next, so a hit found in the first also prunes the
    // second.
    for (const btDbvt& set : broadphase.m_sets) {
        float entry;
        if (!set.m_root ||
            !enters(r, set.m_root->volume.Mins(), set.m_root->volume.Maxs(), tmax, entry))
            continue;
        // The stack belongs to the caller, which keeps its memory from ray to ray. For that reason
        // visit must not start another walk with the same stack.
        stack.clear();
        stack.emplace_back(set.m_root, entry);
        while (!stack.empty()) {
            const auto [node, t] = stack.back();
            stack.pop_back();
            // The entry distance was taken when the node was pushed, and tmax may have shrunk
            // since: a node entered at 8 is dropped once a hit at 5 is known.
            if (t > tmax) continue;
            if (node->isleaf()) {
                visit(static_cast<const btBroadphaseProxy*>(node->data), tmax);
                continue;
            }
            float ta, tb;
            const btDbvtNode* a = node->childs[0];
            const btDbvtNode* b = node->childs[1];
            const bool hitA = enters(r, a->volume.Mins(), a->volume.Maxs(), tmax, ta);
            const bool hitB = enters(r, b->volume.Mins(), b->volume.Maxs(), tmax, tb);
            // The nearer child is pushed last and so popped first. Its hits can shorten tmax
            // before the farther child is opened, which often spares that child altogether.
            if (hitA && hitB) {
                if (ta <= tb) {
                    stack.emplace_back(b, tb);
                    stack.emplace_back(a, ta);
                } else {
                    stack.emplace_back(a, ta);
                    stack.emplace_back(b, tb);
                }
            } else if (hitA) {
                stack.emplace_back(a, ta);
            } else if (hitB) {
                stack.emplace_back(b, tb);
            }
        }
    }
}

// Bullet asks needsCollision for each broadphase candidate and then reports contact points one by
// one, so the same collider can turn up several times in a single query.
struct OverlapCollector : btCollisionWorld::ContactResultCallback {
    QueryFilter filter;
    const btCollisionObject* probe = nullptr;
    std::vector<const Collider*> found;

    bool needsCollision(btBroadphaseProxy* proxy) const override {
        return filter.accepts(colliderOf(proxy));
    }
    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* a, int, int,
                             const btCollisionObjectWrapper* b, int, int) override {
        // Bullet also reports points that are close but still apart. A distance of exactly 0
        // counts as an overlap here, unlike in TouchTest.
        if (cp.getDistance() > 0) return 0;
        // The probe may be on either side of the pair, so it is recognised by its address.
        const btCollisionObject* other =
            a->getCollisionObject() == probe ? b->getCollisionObject() : a->getCollisionObject();
        const Collider* c = colliderOf(other);
        if (c && std::find(found.begin(), found.end(), c) == found.end()) found.push_back(c);
        return 0;
    }
};

// Into a list the caller keeps, emptied first.
struct CandidateCollector : btBroadphaseAabbCallback {
    // Holds a reference, so the list must outlive the collector, and whatever it held before is
    // lost.
    explicit CandidateCollector(std::vector<Collider*>& into) : found(into) { found.clear(); }
    std::vector<Collider*>& found;
    bool process(const btBroadphaseProxy* proxy) override {
        if (Collider* c = colliderOf(proxy)) found.push_back(c);
        return true;
    }
};

// Asks for real penetration: surfaces that merely meet at distance 0 do not set off a trigger. The
// flag is not cleared between tests, so each pair needs a fresh object.
struct TouchTest : btCollisionWorld::ContactResultCallback {
    bool touching = false;
    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper*, int, int,
                             const btCollisionObjectWrapper*, int, int) override {
        if (cp.getDistance() < 0) touching = true;
        return 0;
    }
};

// An infinite maxDistance passes on purpose; rayLength turns it into a finite one. The lower bound
// on the direction's length keeps the later normalize from dividing by zero.
bool usableRay(glm::vec3 origin, glm::vec3 direction, float maxDistance) {
    return finite(origin) && finite(direction) && glm::length(direction) > 1e-12f &&
           maxDistance > 0;  // also false for NaN
}

}  // namespace

// An endless ray ends beyond the farthest corner of everything in the world.
float PhysicsWorld::Impl::rayLength(glm::vec3 origin, float maxDistance) const {
    // After usableRay the only value that is not finite here is positive infinity.
    if (finite(maxDistance)) return maxDistance;
    btVector3 lo, hi;
    broadphase->placePending();  // statics still waiting count towards the bounds
    broadphase->getBroadphaseAabb(lo, hi);
    float farthest = 0;
    // The farthest point of a box from any origin is one of its corners. The three bits of the
    // counter pick low or high on x, y and z: corner 5, binary 101, is high x, low y, high z.
    for (int corner = 0; corner < 8; ++corner) {
        const glm::vec3 p((corner & 1) ? hi.x() : lo.x(), (corner & 2) ? hi.y() : lo.y(),
                          (corner & 4) ? hi.z() : lo.z());
        farthest = std::max(farthest, glm::length(p - origin));
    }
    return farthest + 1.0f;
}

// tmax is both the search limit and the result. Each accepted hit lowers it through the visitor's
// reference, so later candidates have to be no farther away, and the last one accepted is the
// nearest.
std::optional<RayHit> PhysicsWorld::rayCast(glm::vec3 origin, glm::vec3 direction,
                                            float maxDistance, LayerMask mask,
                                            TriggerQuery triggers) const {
    if (!usableRay(origin, direction, maxDistance)) return std::nullopt;
    const Ray r{origin, glm::normalize(direction)};
    const float length = impl_->rayLength(origin, maxDistance);
    const QueryFilter filter{mask, triggers == TriggerQuery::Collide};
    float tmax = length;
    const Collider* best = nullptr;
    glm::vec3 bestNormal(0.0f);
    walkRay(*impl_->broadphase, r, tmax, impl_->rayStack,
            [&](const btBroadphaseProxy* proxy, float& limit) {
                const Collider* c = colliderOf(proxy);
                float dist;
                glm::vec3 normal;
                if (filter.accepts(c) && rayCollider(*c, r, length, limit, dist, normal)) {
                    limit = dist;
                    best = c;
                    bestNormal = normal;
                }
            });
    if (!best) return std::nullopt;
    RayHit hit;
    hit.collider = best->id;
    hit.userId = best->userId;
    // The visitor lowered tmax to the distance of the best hit, so it is no longer the length of
    // the ray.
    hit.distance = tmax;
    hit.point = origin + r.dir * tmax;
    hit.normal = bestNormal;
    return hit;
}

// Uses the same walk as rayCast but leaves the limit alone, so a near hit does not hide what lies
// behind it. Each collider that is hit contributes its first point of entry.
std::vector<RayHit> PhysicsWorld::rayCastAll(glm::vec3 origin, glm::vec3 direction,
                                             float maxDistance, LayerMask mask,
                                             TriggerQuery triggers) const {
    if (!usableRay(origin, direction, maxDistance)) return {};
    const Ray r{origin, glm::normalize(direction)};
    const float length = impl_->rayLength(origin, maxDistance);
    const QueryFilter filter{mask, triggers == TriggerQuery::Collide};
    float tmax = length;
    std::vector<RayHit> hits;
    walkRay(
        *impl_->broadphase, r, tmax, impl_->rayStack,
        [&](const btBroadphaseProxy* proxy, float& limit) {
            const Collider* c = colliderOf(proxy);
            RayHit hit;
            if (filter.accepts(c) && rayCollider(*c, r, length, limit, hit.distance, hit.normal)) {
                hit.collider = c->id;
                hit.userId = c->userId;
                hit.point = origin + r.dir * hit.distance;
                hits.push_back(hit);
            }
        });
    // Colliders at the same distance are ordered by id, so the result does not depend on how the
    // trees are laid out.
    std::sort(hits.begin(), hits.end(), [](const RayHit& a, const RayHit& b) {
        return a.distance != b.distance ? a.distance < b.distance : a.collider < b.collider;
    });
    return hits;
}

std::vector<ColliderId> PhysicsWorld::overlapSphere(glm::vec3 centre, float radius, LayerMask mask,
                                                    TriggerQuery triggers) const {
    if (!finite(centre) || !finite(radius) || radius < 0) {
        Log::error("physics: overlap sphere at " + physics_internal::text(centre) +
                   " with radius " + std::to_string(radius) + " is not usable");
        return {};
    }
    // A radius of 0 is allowed and asks about a point; the small minimum gives Bullet a sphere
    // with some size to test.
    btSphereShape sphere(std::max(radius, 1e-4f));
    // The probe and its shape live on the stack and are not added to the world; they are needed
    // only while contactTest runs.
    btCollisionObject probe;
    probe.setCollisionShape(&sphere);
    btTransform t;
    t.setIdentity();
    t.setOrigin(toBt(centre));
    probe.setWorldTransform(t);
    OverlapCollector cb;
    cb.filter = {mask, triggers == TriggerQuery::Collide};
    cb.probe = &probe;
    impl_->world->contactTest(&probe, cb);
    std::vector<ColliderId> ids;
    ids.reserve(cb.found.size());
    for (const Collider* c : cb.found) ids.push_back(c->id);
    // Contacts arrive in the order of Bullet's own traversal; sorting gives callers a stable one.
    std::sort(ids.begin(), ids.end());
    return ids;
}

// ---- Triggers

TriggerEvent PhysicsWorld::Impl::event(TriggerPhase phase, const ColliderPair& pair) const {
    TriggerEvent e;
    e.phase = phase;
    e.trigger = pair.first;
    e.other = pair.second;
    // User ids are copied into the event when it is raised, so the receiver can still read them if
    // the collider is removed before delivery. A collider that can no longer be found leaves the
    // default value.
    if (const Collider* t = find(pair.first)) e.triggerUserId = t->userId;
    if (const Collider* o = find(pair.second)) e.otherUserId = o->userId;
    return e;
}

// Builds the list of pairs that touch now and compares it with the list of the previous pass. If
// that held A-B and A-C, and now A-C and A-D touch, the result is an exit for A-B, an entry for
// A-D and nothing for A-C.
void PhysicsWorld::Impl::updateTriggers() {
    std::vector<ColliderPair>& now = overlapsNow;
    now.clear();
    for (auto& record : colliders) {
        Collider& t = *record;
        if (!t.alive || !t.inWorld || !t.trigger) continue;
        btVector3 lo, hi;
        // The bounding box only gathers candidates cheaply; the exact shapes are compared further
        // down with contactPairTest.
        t.btShape()->getAabb(t.object->getWorldTransform(), lo, hi);
        CandidateCollector candidates(triggerCandidates);
        broadphase->aabbTest(lo, hi, candidates);
        for (Collider* o : candidates.found) {
            if (!triggerPair(t, *o)) continue;
            // Two triggers make one pair, seen from the one added first.
            if (o->trigger && o->id.slot < t.id.slot) continue;
            TouchTest touch;
            world->contactPairTest(t.object.get(), o->object.get(), touch);
            if (touch.touching) now.emplace_back(t.id, o->id);
        }
    }
    // set_difference needs both lists sorted. The old list is, since it was sorted here in the
    // previous pass and endOverlaps erases from it without changing the order.
    std::sort(now.begin(), now.end());
    now.erase(std::unique(now.begin(), now.end()), now.end());

    std::vector<ColliderPair>& changed = overlapsChanged;
    changed.clear();
    std::set_difference(overlaps.begin(), overlaps.end(), now.begin(), now.end(),
                        std::back_inserter(changed));
    // Exits are queued before entries, so within one pass a handler hears what was left before it
    // hears what was entered.
    for (const ColliderPair& pair : changed) pending.push_back(event(TriggerPhase::Exit, pair));
    changed.clear();
    std::set_difference(now.begin(), now.end(), overlaps.begin(), overlaps.end(),
                        std::back_inserter(changed));
    for (const ColliderPair& pair : changed) pending.push_back(event(TriggerPhase::Enter, pair));
    // The new list becomes the reference for the next pass, and the old one's memory is kept for
    // refilling.
    overlaps.swap(now);
}

// Closes the open pairs of a collider. It has to run while the collider can still be found,
// because event looks up the user ids for the exits.
void PhysicsWorld::Impl::endOverlaps(ColliderId id) {
    for (auto it = overlaps.begin(); it != overlaps.end();) {
        if (it->first != id && it->second != id) {
            ++it;
            continue;
        }
        // An entry nobody has seen yet is taken back instead of being answered by an exit.
        auto queued = std::find_if(pending.begin(), pending.end(), [&](const TriggerEvent& e) {
            return e.phase == TriggerPhase::Enter && e.trigger == it->first &&
                   e.other == it->second;
        });
        if (queued != pending.end())
            pending.erase(queued);
        else
            pending.push_back(event(TriggerPhase::Exit, *it));
        it = overlaps.erase(it);
    }
}

// Each event is copied and taken off the queue before the handler runs, so a handler may cause
// changes that add or remove queued events, and the loop goes on until none is left. An entry
// being delivered is no longer queued, so ending that overlap meanwhile raises an exit. An empty
// handler throws the events away.
void PhysicsWorld::dispatchTriggerEvents(const TriggerHandler& handler) {
    while (!impl_->pending.empty()) {
        const TriggerEvent e = impl_->pending.front();
        impl_->pending.pop_front();
        if (handler) handler(e);
    }
}

bool PhysicsWorld::hasTriggerEvents() const {
    return !impl_->pending.empty();
}

}  // namespace dusk
