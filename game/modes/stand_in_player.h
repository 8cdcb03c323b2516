// A stand-in for the player in the battle scenes until the player's own rig is in them: a
// body that soldiers can shoot ("Damage" with an amount) and that dies, scoring for the
// enemy side and coming back at its spawner, as the player does in a battle.
#pragma once

#include "engine/core/component.h"
#include "engine/core/sequence.h"

namespace duskline {

class StandInPlayer : public dusk::Behaviour {
    DUSK_BEHAVIOUR(StandInPlayer)
  public:
    float health = 100.0f;
    float respawnDelay = 2.0f;

    void fields(dusk::FieldVisitor& v) override {
        v("health", health);
        v("respawnDelay", respawnDelay);
    }
    void declareMessages(dusk::MessageTable& t) override;
    void Damage(float amount);
    bool dead() const { return dead_; }

  private:
    dusk::Sequence comeBack();
    bool dead_ = false;
};

}  // namespace duskline
