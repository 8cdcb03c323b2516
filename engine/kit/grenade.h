// Grenades. The thrower, on the arms that throw, plays its own default clip when it hears
// "throwstuff" and lets a copy of the grenade template fly from its release point part way
// through; each grenade explodes after its fuse, with unmarked damage that falls off over
// its radius ("Damage1" to what was hit, "Damage" to the player), a push on bodies, and
// its blast effect.
#pragma once

#include <cstdint>
#include <string>

#include "engine/core/component.h"
#include "engine/core/sequence.h"

namespace dusk {

class WeaponInventory;

class GrenadeThrower : public Behaviour {
    DUSK_BEHAVIOUR(GrenadeThrower)
  public:
    Ref<GameObject> grenade;       // template (a body with a Grenade)
    Ref<GameObject> releasePoint;  // none: this object
    float releaseSeconds = 0.35f;  // into the clip
    float throwSpeed = 14.0f;
    float upSpeed = 3.0f;
    Ref<WeaponInventory> inventory;  // its stock goes down by one per throw

    std::int32_t thrown = 0;

    void throwstuff();

    void declareMessages(MessageTable& t) override {
        t.on("throwstuff", &GrenadeThrower::throwstuff);
    }
    void fields(FieldVisitor& v) override {
        v("grenade", grenade);
        v("releasePoint", releasePoint);
        v("releaseSeconds", releaseSeconds);
        v("throwSpeed", throwSpeed);
        v("upSpeed", upSpeed);
        v("inventory", inventory);
    }
    void validate(std::vector<std::string>& problems) const override;

  private:
    Sequence release();
};

class Grenade : public Behaviour {
    DUSK_BEHAVIOUR(Grenade)
  public:
    float fuse = 2.5f;
    float radius = 6.0f;
    float damage = 150.0f;  // at the centre
    float force = 900.0f;
    std::string playerTag = "Player";
    Ref<GameObject> blast;  // child shown when it explodes
    Ref<GameObject> body;   // child hidden when it explodes (the mesh)
    float removeAfter = 2.5f;

    bool exploded = false;
    void explode();

    void start() override;
    void fields(FieldVisitor& v) override {
        v("fuse", fuse);
        v("radius", radius);
        v("damage", damage);
        v("force", force);
        v("playerTag", playerTag);
        v("blast", blast);
        v("body", body);
        v("removeAfter", removeAfter);
    }

  private:
    Sequence countdown();
};

}  // namespace dusk
