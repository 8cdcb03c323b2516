// Buttons: a click delivers the bound operations (scene file) and calls the listeners (code).
// Hit testing belongs to the drawing layer; the input layer and the headless runner call
// click() on the button they found by object path.
#pragma once

#include <vector>

#include "engine/core/component.h"
#include "engine/ui/bound_call.h"

namespace dusk {

class Button : public Behaviour {
    DUSK_BEHAVIOUR(Button)
  public:
    bool interactable = true;
    bool cancel = false;  // a back or close button: the Cancel key (B, Escape) presses it
    std::vector<BoundCall> onClick;  // each gets its own argument
    Listeners<> clickListeners;

    // Active, enabled, interactable and allowed by the governing control groups.
    bool isInteractable() const;
    // Does nothing and returns false when the button can not be used.
    bool click();

    void fields(FieldVisitor& v) override {
        v("interactable", interactable);
        v("cancel", cancel);
        v("onClick", onClick);
    }
    void validate(std::vector<std::string>& problems) const override {
        validateBoundCalls(onClick, "onClick", problems);
    }
};

}  // namespace dusk
