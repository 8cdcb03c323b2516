// Hit testing and pointer dispatch.
#include "engine/ui_draw/pointer.h"

#include <algorithm>

#include "engine/core/runtime.h"
#include "engine/input/input.h"
#include "engine/ui/button.h"
#include "engine/ui/control_group.h"
#include "engine/ui/graphic.h"
#include "engine/ui/slider.h"
#include "engine/ui_draw/scroll_view.h"
#include "engine/ui_draw/touch_controls.h"

namespace dusk {

namespace {

// An enabled graphic, slider or touch control stops the search in hit(). A button or scroll view
// alone does not: it is reached through a graphic on it or on a child, from which controlFor()
// climbs.
bool isTarget(const GameObject& o) {
    for (auto& c : o.components()) {
        auto* b = dynamic_cast<Behaviour*>(c.get());
        if (!b || !b->enabled()) continue;
        if (dynamic_cast<Graphic*>(b) || dynamic_cast<Slider*>(b) || dynamic_cast<TouchControl*>(b))
            return true;
    }
    return false;
}

}  // namespace

// Climbs from the object hit, so a press on a label inside a button reaches the button.
// Interactability is not asked here, so a blocked button still takes the press instead of a
// control further up. Null in gives null out, so the result of hit() can be passed straight in.
Behaviour* UiPointer::controlFor(GameObject* o) {
    for (; o; o = o->parent()) {
        for (auto& c : o->components()) {
            auto* b = dynamic_cast<Behaviour*>(c.get());
            if (!b || !b->enabled()) continue;
            if (dynamic_cast<Button*>(b) || dynamic_cast<Slider*>(b) ||
                dynamic_cast<TouchControl*>(b) || dynamic_cast<ScrollView*>(b))
                return b;
        }
    }
    return nullptr;
}

namespace {

const UiElement* elementOf(const CanvasLayout& layout, const GameObject* o) {
    for (auto& e : layout.elements)
        if (e.object == o) return &e;
    return nullptr;
}

void dragSlider(Slider& s, const CanvasLayout& layout, glm::vec2 p) {
    if (!s.isInteractable()) return;
    // With a rect starting at x 100 and 200 wide, a pointer at 150 gives 0.25; past either end it
    // gives 0 or 1. A zero width is left out because it would divide by zero.
    if (auto* e = elementOf(layout, s.gameObject()); e && e->rect.size.x > 0.0f)
        s.setNormalizedValue(std::clamp((p.x - e->rect.min.x) / e->rect.size.x, 0.0f, 1.0f));
}

void moveStick(TouchStick& st, const CanvasLayout& layout, glm::vec2 p, Input& input) {
    if (auto* e = elementOf(layout, st.gameObject())) {
        glm::vec2 half = e->rect.size * 0.5f;
        // The offset from the centre in half sizes: in a 100 by 100 rect at the origin, (75, 50)
        // gives (0.5, 0). Beyond the rim it may pass 1; moveKnob() limits it to the unit circle.
        if (half.x > 0.0f && half.y > 0.0f) st.moveKnob(input, (p - (e->rect.min + half)) / half);
    }
}

}  // namespace

GameObject* UiPointer::hit(const CanvasLayout& layout, glm::vec2 p) {
    // Goes backwards because later elements lie over earlier ones. One that can't be hit is
    // skipped and the search goes on below it.
    for (auto it = layout.elements.rbegin(); it != layout.elements.rend(); ++it) {
        if (!it->rect.contains(p)) continue;
        if (!isTarget(*it->object) || !ControlGroup::groupsBlockRaycasts(*it->object)) continue;
        return it->object;
    }
    return nullptr;
}

void UiPointer::dispatch(Runtime& rt, int width, int height) {
    Input* input = rt.context().input();
    if (!events_.empty()) {
        // Laid out once for the frame's events, and again only after one ran a handler: that
        // may have changed the interface, and the next event must see it as it is then.
        // Events the handlers queue wait for the next frame; both lists are kept.
        dispatching_.swap(events_);
        layoutCanvas(rt, width, height, layout_);
        for (std::size_t i = 0; i < dispatching_.size(); ++i)
            if (handle(dispatching_[i], layout_, input) && i + 1 < dispatching_.size())
                layoutCanvas(rt, width, height, layout_);
        dispatching_.clear();
    }
    // Needed without events too: feed() uses up the pending drag, so an axis set by a pad returns
    // to 0 when the finger rests. It follows the events so that this frame's drags count.
    if (input)
        for (auto* pad : rt.liveList<TouchLookArea>()) pad->feed(*input);
}

bool UiPointer::handle(const Event& e, const CanvasLayout& layout, Input* input) {
    if (e.kind == Kind::Press) {
        // A pointer pressed again without its release (which got lost, or a finger id came
        // back) first lets go of what it held, so no control stays held for ever.
        if (auto held = pressed_.find(e.id); held != pressed_.end()) {
            // Read before the erase, which ends the entry `held` points to.
            auto* old = dynamic_cast<TouchControl*>(held->second.control.get());
            pressed_.erase(held);
            if (old && input) old->releaseAll(*input);
        }
        Behaviour* control = UiPointer::controlFor(hit(layout, e.position));
        if (!control) return false;
        pressed_[e.id] = {Ref<Behaviour>(control), e.position};
        auto* slider = dynamic_cast<Slider*>(control);
        if (slider) dragSlider(*slider, layout, e.position);
        if (input) {
            if (auto* st = dynamic_cast<TouchStick*>(control))
                moveStick(*st, layout, e.position, *input);
            if (auto* tb = dynamic_cast<TouchButton*>(control)) tb->hold(*input);
        }
        return slider != nullptr;
    }
    // A pointer stays with the control it pressed, wherever it moves. One whose press found no
    // control has no entry, and its later events are dropped here.
    auto it = pressed_.find(e.id);
    if (it == pressed_.end()) return false;
    Behaviour* control = it->second.control.get();
    glm::vec2 delta = e.position - it->second.last;
    it->second.last = e.position;
    if (e.kind == Kind::Move) {
        if (!control) return false;
        auto* slider = dynamic_cast<Slider*>(control);
        if (slider) dragSlider(*slider, layout, e.position);
        if (input)
            if (auto* st = dynamic_cast<TouchStick*>(control))
                moveStick(*st, layout, e.position, *input);
        if (auto* pad = dynamic_cast<TouchLookArea*>(control)) pad->drag(delta);
        // Pixels to reference units: 30 pixels at scale 1.5 drag the view by 20.
        if (auto* view = dynamic_cast<ScrollView*>(control)) view->drag(delta.y / layout.scale);
        return slider != nullptr;
    }
    // Erased before click(), so busy() no longer counts this press while the handler runs.
    pressed_.erase(it);
    if (!control) return false;
    if (auto* tc = dynamic_cast<TouchControl*>(control)) {
        if (input) tc->releaseAll(*input);
        return false;
    }
    // A cancel never clicks. A release clicks only if the same button is still found under it, so
    // sliding off or a panel opening on top voids the press.
    if (e.kind == Kind::Release)
        if (auto* b = dynamic_cast<Button*>(control);
            b && UiPointer::controlFor(hit(layout, e.position)) == b) {
            b->click();
            return true;
        }
    return false;
}

}  // namespace dusk
