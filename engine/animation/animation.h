// The animation layer: the state machine with its parameters, the clip player, and the
// skeletal animator with its clips.
#pragma once

#include "engine/animation/animator.h"
#include "engine/animation/clip_player.h"
#include "engine/animation/skeletal_animator.h"
#include "engine/animation/skeletal_clip.h"

namespace dusk {

// Registers the components for scene files; call once at start-up (again is harmless).
void registerAnimationComponents();

}  // namespace dusk
