// The mouse-capture rule.
#include "engine/platform/mouse_capture.h"

#include "engine/audio/audio.h"
#include "engine/core/runtime.h"
#include "engine/input/input.h"
#include "engine/input/view_turner.h"
#include "engine/ui_draw/focus.h"
#include "engine/ui_draw/pointer.h"

namespace dusk {

// The decision is split in two: mouseCaptureState samples the engine into plain flags, and this
// rule combines them without touching the engine. They are joined by "and", so a single
// unfavourable flag is enough to free the mouse.
bool mouseCaptureWanted(const MouseCaptureState& s) {
    return s.focused && s.desktop && s.timeRuns && !s.soundPaused && !s.pointerBusy &&
           s.lookInScene && !s.panelOpen;
}

MouseCaptureState mouseCaptureState(Runtime& rt, const Input& input, const UiPointer& pointer,
                                    bool focused) {
    MouseCaptureState s;
    s.focused = focused;
    s.desktop = input.platform() == Platform::Desktop;
    // Slow motion at 0.1 still counts as running; a scale of 0 does not.
    s.timeRuns = rt.time().timeScale > 0.0f;
    s.soundPaused = Audio(rt.context()).paused();
    s.pointerBusy = pointer.busy();
    s.lookInScene = rt.findObjectOfType<ViewTurner>() != nullptr;
    s.panelOpen = panelWantsPointer(rt);
    return s;
}

}  // namespace dusk
