// The melee weapon: on "melee" it plays its own default clip and, part way through, strikes
// what is right in front of the view: "Damage1" marked as the player's and a push.
#pragma once

#include <cstdint>

#include "engine/core/component.h"
#include "engine/core/sequence.h"

namespace dusk {

class WeaponInventory;

class MeleeWeapon : public Behaviour {
    DUSK_BEHAVIOUR(MeleeWeapon)
  public:
    float damage = 60.0f;
    float reach = 2.0f;
    float strikeSeconds = 0.2f;  // into the clip
    float force = 300.0f;
    std::int32_t layerMask = -1;
    Ref<GameObject> origin;          // the strike goes along its forward; none: this object
    Ref<WeaponInventory> inventory;  // shows the hit marker

    std::int32_t strikes = 0;
    std::int32_t hits = 0;

    void melee();
    // Strikes now; true when something that takes damage was hit.
    bool strike();

    void declareMessages(MessageTable& t) override { t.on("melee", &MeleeWeapon::melee); }
    void fields(FieldVisitor& v) override {
        v("damage", damage);
        v("reach", reach);
        v("strikeSeconds", strikeSeconds);
        v("force", force);
        v("layerMask", layerMask);
        v("origin", origin);
        v("inventory", inventory);
    }

  private:
    Sequence swing();
};

}  // namespace dusk
