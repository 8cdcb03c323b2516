// The mouse-capture rule: on a desktop the mouse turns the view in play and is a free pointer
// everywhere else: in menus (nothing in the scene turns the view), while the game is paused
// (time stands or all sound is held), while a panel is open over play (a result panel, a
// dialog: a shown focus scope), while a finger or the mouse holds an on-screen control, and
// while the window has no focus. Phones have no mouse to capture.
#pragma once

namespace dusk {

class Input;
class Runtime;
class UiPointer;

struct MouseCaptureState {
    bool focused = true;
    bool desktop = true;
    bool timeRuns = true;      // time scale above 0
    bool soundPaused = false;  // the game's pause holds all sound
    bool pointerBusy = false;  // a press on the interface is held
    bool lookInScene = false;  // an active view turner (the look rotator) takes look input
    bool panelOpen = false;    // a shown panel wants the pointer
};

bool mouseCaptureWanted(const MouseCaptureState& state);

// The state as the runtime, the input and the pointer have it now.
MouseCaptureState mouseCaptureState(Runtime& rt, const Input& input, const UiPointer& pointer,
                                    bool focused);

}  // namespace dusk
