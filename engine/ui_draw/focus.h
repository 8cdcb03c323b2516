// Keyboard and gamepad focus on the user interface. Inside a FocusScope (a menu's canvas, a
// pause panel, the ads overlay) the named buttons "UiUp", "UiDown", "UiLeft" and "UiRight"
// move the focus to the nearest control that way, "UiSubmit" presses the focused button,
// and "UiCancel" presses the topmost button marked `cancel` (a back or close button).
// Only controls that can be used and are not covered by something drawn over them (the
// topmost thing at their centre) take the focus, so a dialog keeps it to itself. A held
// direction repeats. A focused slider moves with left and right.
#pragma once

#include <cstdint>

#include "engine/core/component.h"
#include "engine/ui_draw/canvas.h"

namespace dusk {

class Input;

// Marks the subtree whose controls keys and gamepads can reach. A scope that is shown is a
// panel the player works with the pointer (a pause or result panel, a dialog), so on a
// desktop the mouse is free while one is; a scope that stays up during play (the ads
// overlay's root, which holds the banner) says so with `freesPointer` off.
class FocusScope : public Behaviour {
    DUSK_BEHAVIOUR(FocusScope)
  public:
    bool freesPointer = true;

    void fields(FieldVisitor& v) override { v("freesPointer", freesPointer); }
};

// Whether a shown focus scope frees the pointer now.
bool panelWantsPointer(const Runtime& rt);

class FocusNavigator {
  public:
    static constexpr const char* kUp = "UiUp";
    static constexpr const char* kDown = "UiDown";
    static constexpr const char* kLeft = "UiLeft";
    static constexpr const char* kRight = "UiRight";
    static constexpr const char* kSubmit = "UiSubmit";
    static constexpr const char* kCancel = "UiCancel";

    // Once a frame, after input arrived; `width` x `height` is the screen in pixels. True
    // when a Cancel press was answered by a back or close button (the press is used up).
    bool update(Runtime& rt, int width, int height);
    // The focused control's object while it still takes the focus, else nullptr.
    GameObject* focused() const;
    void clear() { focus_ = nullptr; }

    static constexpr double kRepeatDelay = 0.45;
    static constexpr double kRepeatPeriod = 0.12;

  private:
    int direction(const Input& input, double now);

    Ref<Behaviour> focus_;
    int heldDirection_ = -1;
    double nextRepeat_ = 0.0;
};

}  // namespace dusk
