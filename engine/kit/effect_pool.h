// Copies of one template made once and reused in turn: tracers, impact marks, cases and
// blasts appear many times a second, and making a new object for each would allocate every
// shot. The oldest copy is taken again when all are out.
#pragma once

#include <cstddef>
#include <vector>

#include "engine/core/game_object.h"

namespace dusk {

class EffectPool {
  public:
    // Makes `count` hidden copies of `original` as root objects of the active scene.
    void fill(const GameObject* original, int count);
    bool empty() const { return slots_.empty(); }
    // Destroys the copies (the owner goes; its effects go with it).
    void clear();
    // The next copy, shown; hidden again after `seconds` (0 or less: stays until reused).
    GameObject* take(float seconds);
    // Hides the copies whose time ran out; call once per frame with the frame's step.
    void tick(float dt);

  private:
    struct Slot {
        Ref<GameObject> object;
        float left = 0.0f;
    };
    std::vector<Slot> slots_;
    std::size_t next_ = 0;
};

}  // namespace dusk
