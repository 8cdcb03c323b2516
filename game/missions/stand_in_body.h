// A plain walking body for the story scene until the player controller is in: moves its
// character capsule by the "Horizontal" and "Vertical" axes along its own facing, with
// gravity. Nothing else (no look, no health).
#pragma once

#include "engine/core/component.h"

namespace duskline {

class StandInBody : public dusk::Behaviour {
    DUSK_BEHAVIOUR(StandInBody)
  public:
    float speed = 4.0f;  // metres per second at full stick

    void fields(dusk::FieldVisitor& v) override { v("speed", speed); }
    void update() override;
};

}  // namespace duskline
