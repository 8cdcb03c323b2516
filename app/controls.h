// The game's controls on keyboard, mouse and gamepad, before the player's bindings file.
#pragma once

#include "engine/platform/bindings.h"

namespace duskline {

dusk::Bindings defaultControls();

}  // namespace duskline
