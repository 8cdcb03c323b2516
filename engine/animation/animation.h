// The animation layer: the state machine with its parameters, and the clip player.
#pragma once

#include "engine/animation/animator.h"
#include "engine/animation/clip_player.h"

namespace dusk {

// Registers the components for scene files; call once at start-up (again is harmless).
void registerAnimationComponents();

}  // namespace dusk
