// The touch layer's on-screen controls: a stick that feeds two named axes, a button that
// holds a named button, and a look pad whose drags feed the look axes. Each control is an
// input source of its own, so two controls on one name combine like two keys do. The
// pointer dispatcher (pointer.h) drives them; the canvas draws them.
#pragma once

#include <cstdint>
#include <glm/vec2.hpp>
#include <string>

#include "engine/core/component.h"
#include "engine/input/input.h"

namespace dusk {

class TouchControl : public Behaviour {
  public:
    // The input source of this control (one per control, made on first use).
    InputSource source();
    // Lets go of everything the control holds (pointer up, control hidden).
    virtual void releaseAll(Input& input) = 0;
    void onDisable() override;

  private:
    int index_ = -1;
};

class TouchStick : public TouchControl {
    DUSK_BEHAVIOUR(TouchStick)
  public:
    std::string horizontalAxis = "Horizontal";
    std::string verticalAxis = "Vertical";

    // Offset of the knob from the centre, -1..1 on each axis (the drawing reads it).
    glm::vec2 knob{0.0f};
    void moveKnob(Input& input, glm::vec2 offset);
    void releaseAll(Input& input) override;

    void fields(FieldVisitor& v) override {
        v("horizontalAxis", horizontalAxis);
        v("verticalAxis", verticalAxis);
    }
};

class TouchButton : public TouchControl {
    DUSK_BEHAVIOUR(TouchButton)
  public:
    std::string button = "Fire1";
    bool held = false;

    void hold(Input& input);
    void releaseAll(Input& input) override;

    void fields(FieldVisitor& v) override { v("button", button); }
};

// Dragging on the pad turns the view: per frame the drag's pixels times `sensitivity` go to
// the input's look motion (on the default look axes, unclamped like the mouse's), or to the
// named axes, which then fall back to 0.
class TouchLookArea : public TouchControl {
    DUSK_BEHAVIOUR(TouchLookArea)
  public:
    std::string horizontalAxis = "Mouse X";
    std::string verticalAxis = "Mouse Y";
    float sensitivity = 0.05f;

    glm::vec2 pending{0.0f};  // pixels dragged since the last frame
    void drag(glm::vec2 pixels) { pending += pixels; }
    // Called at the start of each frame by the dispatcher.
    void feed(Input& input);
    void releaseAll(Input& input) override;

    void fields(FieldVisitor& v) override {
        v("horizontalAxis", horizontalAxis);
        v("verticalAxis", verticalAxis);
        v("sensitivity", sensitivity);
    }
};

// Registers the touch controls for scene files; idempotent.
void registerUiDrawComponents();

}  // namespace dusk
