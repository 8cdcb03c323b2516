// Button clicks.
#include "engine/ui/button.h"

#include "engine/core/game_object.h"
#include "engine/ui/control_group.h"

namespace dusk {

bool Button::isInteractable() const {
    return interactable && isActiveAndEnabled() &&
           ControlGroup::groupsAllowInteraction(*gameObject());
}

bool Button::click() {
    if (!isInteractable()) return false;
    // The handlers may destroy this button's object; destruction waits for the frame's end,
    // so the button outlives this call.
    deliverBoundCalls(onClick, gameObject()->path());
    clickListeners();
    return true;
}

}  // namespace dusk
