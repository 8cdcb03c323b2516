// The ray-cast firer: one shot casts `rayCount` rays from the firer along its forward, each
// tilted by random offsets within the spread along its up and right axes, up to the range.
// A hit rigid body is pushed, the hit object and its parents hear "Damage1" with the damage
// (marked as the player's when `playersShots`), a tracer runs from the muzzle to the hit
// and an impact mark chosen by the hit surface's tag is left there.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/kit/effect_pool.h"

namespace dusk {

class WeaponInventory;

struct ImpactByTag {
    std::string tag;         // the hit object's tag; "" matches any tag without its own
    Ref<GameObject> effect;  // template of the mark left there

    void fields(FieldVisitor& v) {
        v("tag", tag);
        v("effect", effect);
    }
};

class RayFirer : public Behaviour {
    DUSK_BEHAVIOUR(RayFirer)
  public:
    float spread = 0.02f;
    float damage = 10.0f;
    float range = 100.0f;
    float force = 500.0f;  // push on hit bodies
    std::int32_t rayCount = 1;
    Ref<GameObject> muzzle;       // where tracers start; none: the firer
    std::int32_t layerMask = -1;  // layers the rays hit
    bool playersShots = true;
    Ref<GameObject> tracer;  // template, a unit box stretched along its z
    float tracerSeconds = 0.05f;
    float tracerWidth = 0.015f;
    std::vector<ImpactByTag> impacts;
    float impactSeconds = 8.0f;
    Ref<WeaponInventory> inventory;  // shows the hit marker

    // Shots fired and rays that reached a damage receiver since the scene started.
    std::int32_t shots = 0;
    std::int32_t hits = 0;

    void fire();

    void start() override;
    void update() override;
    void onDestroy() override;
    void fields(FieldVisitor& v) override;
    void validate(std::vector<std::string>& problems) const override;

  private:
    EffectPool* impactPool(const std::string& tag);
    EffectPool tracers_;
    std::vector<EffectPool> impactPools_;  // one per entry of `impacts`
};

}  // namespace dusk
