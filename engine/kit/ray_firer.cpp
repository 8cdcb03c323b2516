// The ray-cast firer.
#include "engine/kit/ray_firer.h"

#include <algorithm>
#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/context.h"
#include "engine/core/hit.h"
#include "engine/core/random.h"
#include "engine/core/runtime.h"
#include "engine/kit/weapon_inventory.h"
#include "engine/physics/physics.h"

namespace dusk {
namespace {

// A rotation whose forward is `dir`.
glm::quat facing(glm::vec3 dir) {
    // The direction must have some length, since normalising a zero vector gives no usable
    // rotation; fire() tests a tracer's span for this before calling.
    dir = glm::normalize(dir);
    // The look-at rotation breaks down when up and forward are parallel, so within about 8 degrees
    // of vertical (|y| above 0.99) the x axis stands in as up.
    glm::vec3 up = std::abs(dir.y) > 0.99f ? glm::vec3(1, 0, 0) : glm::vec3(0, 1, 0);
    return glm::quatLookAtLH(dir, up);
}

}  // namespace

void RayFirer::fields(FieldVisitor& v) {
    v("spread", spread);
    v("damage", damage);
    v("range", range);
    v("force", force);
    v("rayCount", rayCount);
    v("muzzle", muzzle);
    v("layerMask", layerMask);
    v("playersShots", playersShots);
    v("tracer", tracer);
    v("tracerSeconds", tracerSeconds);
    v("tracerWidth", tracerWidth);
    v("impacts", impacts);
    v("impactSeconds", impactSeconds);
    v("inventory", inventory);
}

void RayFirer::validate(std::vector<std::string>& problems) const {
    // Written as a negated test so that a NaN range is reported as well.
    if (!(range > 0.0f)) problems.push_back("range must be above 0");
    if (rayCount < 0 || rayCount > 64) problems.push_back("rayCount must be 0 to 64");
}

void RayFirer::start() {
    tracers_.fill(tracer.get(), 12);
    // Pool i belongs to entry i of `impacts`, and impactPool() relies on that pairing.
    impactPools_.resize(impacts.size());
    for (std::size_t i = 0; i < impacts.size(); ++i)
        impactPools_[i].fill(impacts[i].effect.get(), 10);
}

EffectPool* RayFirer::impactPool(const std::string& tag) {
    EffectPool* any = nullptr;
    // Both sizes bound the loop because `impacts` is public and can change length after start()
    // has built the pools.
    for (std::size_t i = 0; i < impacts.size() && i < impactPools_.size(); ++i) {
        if (impacts[i].tag == tag) return &impactPools_[i];
        // An untagged entry is only remembered, so an exact match later in the list still wins.
        // With entries "" and "wood", "wood" gets the second pool and "metal" the first.
        if (impacts[i].tag.empty()) any = &impactPools_[i];
    }
    return any;
}

void RayFirer::fire() {
    Runtime& rt = context().runtime();
    Random& rnd = rt.random();
    const GameObject& self = object();
    const glm::vec3 origin = self.position();
    const glm::vec3 fwd = self.forward(), up = self.up(), right = self.right();
    const glm::vec3 from = muzzle ? muzzle->position() : origin;
    const float reach = std::max(range, 0.0f);
    ++shots;
    bool landed = false;
    for (std::int32_t i = 0; i < std::clamp(rayCount, 0, 64); ++i) {
        // The offsets are added to a unit forward, so they act as slopes: a spread of 0.02 strays
        // up to about 2 units per axis at a distance of 100.
        const float u = rnd.range(-spread, spread), r = rnd.range(-spread, spread);
        const glm::vec3 dir = glm::normalize(fwd + up * u + right * r);
        auto hit =
            Physics(context()).raycast(origin, dir, reach, LayerMask(std::uint32_t(layerMask)));
        const glm::vec3 end = hit ? hit->point : origin + dir * reach;
        if (GameObject* t = tracers_.take(tracerSeconds)) {
            const glm::vec3 span = end - from;
            const float len = glm::length(span);
            if (len > 1e-3f) {
                // The box is centred halfway along the span and its z scale is the length, so its
                // ends meet the muzzle and the end point.
                t->setPositionAndRotation(from + span * 0.5f, facing(span));
                t->localScale = glm::vec3(tracerWidth, tracerWidth, len);
            } else {
                // The tracer has already been taken from the pool, so one too short to have a
                // direction is hidden instead.
                t->setActive(false);
            }
        }
        if (!hit) continue;
        // Force times the fixed step gives an impulse: 500 over a step of 0.02 s pushes with 10.
        const glm::vec3 push = dir * force * rt.time().fixedDeltaTime;
        if (Rigidbody* body = hit->rigidbody())
            body->addForceAtPosition(push, hit->point, ForceMode::Impulse);
        if (EffectPool* pool = impactPool(hit->tag()))
            if (GameObject* mark = pool->take(impactSeconds))
                mark->setPositionAndRotation(hit->point + hit->normal * 0.01f, facing(hit->normal));
        // Last: a receiver may destroy the object (the collider pointer is good till frame end).
        if (sendHit(&hit->object(), damage, playersShots ? HitSource::Player : HitSource::Unmarked,
                    {HitImpact::Kind::Point, hit->point, push}) > 0) {
            // Counted per ray, so one shot with several rays can add more than one, while the
            // marker below is shown once.
            ++hits;
            landed = true;
        }
    }
    if (landed)
        if (WeaponInventory* inv = inventory.get()) inv->showHitMarker();
}

void RayFirer::onDestroy() {
    tracers_.clear();
    for (EffectPool& p : impactPools_) p.clear();
}

void RayFirer::update() {
    const float dt = context().time().deltaTime;
    tracers_.tick(dt);
    for (EffectPool& p : impactPools_) p.tick(dt);
}

}  // namespace dusk
