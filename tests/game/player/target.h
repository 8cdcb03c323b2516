// A thing to shoot at: it takes "Damage1" like a soldier's hit box and remembers how much
// came, how often and whether the hit was marked as the player's.
#pragma once

#include "engine/core/component.h"
#include "engine/core/hit.h"

namespace duskline::test {

class ShootingTarget : public dusk::Behaviour {
    DUSK_BEHAVIOUR(ShootingTarget)
  public:
    float health = 1000.0f;
    int hits = 0;
    int playersHits = 0;

    void Damage1(float amount) {
        health -= amount;
        ++hits;
        if (dusk::hitIsPlayers(context())) ++playersHits;
    }
    void declareMessages(dusk::MessageTable& t) override {
        t.on("Damage1", &ShootingTarget::Damage1);
    }
};

}  // namespace duskline::test
