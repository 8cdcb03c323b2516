// The first-person weapon kit: look rotation so far; firing, weapons and ladders follow.
#pragma once

#include "engine/kit/look_rotator.h"

namespace dusk {

// Registers the components for scene files; call once at start-up (again is harmless).
void registerKitComponents();

}  // namespace dusk
