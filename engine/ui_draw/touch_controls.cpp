// Touch controls feeding the named axes and buttons.
#include "engine/ui_draw/touch_controls.h"

#include <algorithm>
#include <glm/geometric.hpp>

#include "engine/core/runtime.h"
#include "engine/ui_draw/ad_overlay.h"
#include "engine/ui_draw/focus.h"
#include "engine/ui_draw/scroll_view.h"

namespace dusk {

InputSource TouchControl::source() {
    // Sources are 16 bits: the numbers go round within the touch controls' own range, so
    // a long session's controls never take the keyboard's or the mouse's source.
    static constexpr int range = 65536 - static_cast<int>(InputSource::TouchControl);
    static int next = 0;
    if (index_ < 0) {
        index_ = next;
        next = (next + 1) % range;
    }
    return touchControlSource(index_);
}

void TouchControl::onDisable() {
    // A control that was never used holds nothing (and needs no source of its own).
    if (index_ < 0) return;
    if (Context* cx = contextOrNull())
        if (Input* input = cx->input()) releaseAll(*input);
}

void TouchStick::moveKnob(Input& input, glm::vec2 offset) {
    if (glm::length(offset) > 1.0f) offset = glm::normalize(offset);
    knob = offset;
    input.setAxis(horizontalAxis, offset.x, source());
    input.setAxis(verticalAxis, offset.y, source());
}

void TouchStick::releaseAll(Input& input) {
    knob = glm::vec2(0.0f);
    input.releaseSource(source());
}

void TouchButton::hold(Input& input) {
    held = true;
    input.press(button, source());
}

void TouchButton::releaseAll(Input& input) {
    held = false;
    input.releaseSource(source());
}

void TouchLookArea::feed(Input& input) {
    // On the look axes a drag turns the view as far as the finger went, as the mouse does:
    // an axis would saturate at 1 and cut a quick swipe short.
    if (horizontalAxis == "Mouse X" && verticalAxis == "Mouse Y") {
        input.addLookMotion(pending * sensitivity);
    } else {
        input.setAxis(horizontalAxis, std::clamp(pending.x * sensitivity, -1.0f, 1.0f), source());
        input.setAxis(verticalAxis, std::clamp(pending.y * sensitivity, -1.0f, 1.0f), source());
    }
    pending = glm::vec2(0.0f);
}

void TouchLookArea::releaseAll(Input& input) {
    pending = glm::vec2(0.0f);
    input.releaseSource(source());
}

void registerUiDrawComponents() {
    static bool done = false;
    if (done) return;
    done = true;
    registerComponent<TouchStick>();
    registerComponent<TouchButton>();
    registerComponent<TouchLookArea>();
    registerComponent<AdOverlay>();
    registerComponent<FocusScope>();
    registerComponent<ScrollView>();
}

}  // namespace dusk
