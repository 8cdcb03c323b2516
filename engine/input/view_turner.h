// A behaviour that turns the view by the look input (the weapon kit's first-person look).
// The device layer asks whether one is active in play (on a desktop the mouse is captured
// only then) by this kind alone, so it needs to know nothing of who turns the view.
#pragma once

#include "engine/core/component.h"

namespace dusk {

class ViewTurner : public Behaviour {};

}  // namespace dusk
