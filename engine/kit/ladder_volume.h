// Ladders: a trigger volume that tells the player (an object tagged "Player" with a
// LadderClimber behaviour) where the ladder is while the player is inside, and lets go when
// the player leaves. The ladder runs along the volume's up axis through its position; the
// climber faces the volume's forward.
#pragma once

#include <glm/vec3.hpp>

#include "engine/core/component.h"

namespace dusk {

// What a ladder needs of whoever climbs it (the game's player controller).
class LadderClimber {
  public:
    virtual ~LadderClimber() = default;
    // Inside the volume: the point on the ladder line at the climber's height, the facing on
    // the ladder and the world direction of climbing up. Called every frame while inside.
    virtual void onLadder(glm::vec3 position, glm::vec3 forward, glm::vec3 climbDirection) = 0;
    virtual void offLadder() = 0;
};

class LadderVolume : public Behaviour {
    DUSK_BEHAVIOUR(LadderVolume)
  public:
    std::string climberTag = "Player";

    // The point of the ladder line nearest `p`.
    glm::vec3 linePoint(glm::vec3 p) const;

    void onTriggerEnter(Collider& other) override;
    void onTriggerExit(Collider& other) override;
    void update() override;
    void onDisable() override;
    void fields(FieldVisitor& v) override { v("climberTag", climberTag); }

  private:
    void tell();
    Ref<GameObject> climber_;
};

}  // namespace dusk
