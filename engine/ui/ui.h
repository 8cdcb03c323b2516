// The user-interface layer: layout, text, images, sliders, buttons and control groups, as
// state on scene objects (drawing and pointer hit testing come with the renderer).
#pragma once

#include "engine/ui/bound_call.h"
#include "engine/ui/button.h"
#include "engine/ui/control_group.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_layout.h"
#include "engine/ui/slider.h"
#include "engine/ui/sprite.h"

namespace dusk {

// Registers the components for scene files and the "Sprite" asset kind; call once at
// start-up (again is harmless).
void registerUiComponents();

}  // namespace dusk
