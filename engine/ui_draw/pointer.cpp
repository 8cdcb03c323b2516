// Hit testing and pointer dispatch.
#include "engine/ui_draw/pointer.h"

#include <algorithm>

#include "engine/core/runtime.h"
#include "engine/input/input.h"
#include "engine/ui/button.h"
#include "engine/ui/control_group.h"
#include "engine/ui/graphic.h"
#include "engine/ui/slider.h"
#include "engine/ui_draw/touch_controls.h"

namespace dusk {

namespace {

bool isTarget(const GameObject& o) {
    for (auto& c : o.components()) {
        auto* b = dynamic_cast<Behaviour*>(c.get());
        if (!b || !b->enabled()) continue;
        if (dynamic_cast<Graphic*>(b) || dynamic_cast<Slider*>(b) || dynamic_cast<TouchControl*>(b))
            return true;
    }
    return false;
}

// The control that takes a press on `o`: the first Button, Slider or touch control on it or
// on its parents.
Behaviour* controlFor(GameObject* o) {
    for (; o; o = o->parent()) {
        for (auto& c : o->components()) {
            auto* b = dynamic_cast<Behaviour*>(c.get());
            if (!b || !b->enabled()) continue;
            if (dynamic_cast<Button*>(b) || dynamic_cast<Slider*>(b) ||
                dynamic_cast<TouchControl*>(b))
                return b;
        }
    }
    return nullptr;
}

const UiElement* elementOf(const CanvasLayout& layout, const GameObject* o) {
    for (auto& e : layout.elements)
        if (e.object == o) return &e;
    return nullptr;
}

void dragSlider(Slider& s, const CanvasLayout& layout, glm::vec2 p) {
    if (!s.isInteractable()) return;
    if (auto* e = elementOf(layout, s.gameObject()); e && e->rect.size.x > 0.0f)
        s.setNormalizedValue(std::clamp((p.x - e->rect.min.x) / e->rect.size.x, 0.0f, 1.0f));
}

void moveStick(TouchStick& st, const CanvasLayout& layout, glm::vec2 p, Input& input) {
    if (auto* e = elementOf(layout, st.gameObject())) {
        glm::vec2 half = e->rect.size * 0.5f;
        if (half.x > 0.0f && half.y > 0.0f) st.moveKnob(input, (p - (e->rect.min + half)) / half);
    }
}

}  // namespace

GameObject* UiPointer::hit(const CanvasLayout& layout, glm::vec2 p) {
    for (auto it = layout.elements.rbegin(); it != layout.elements.rend(); ++it) {
        if (!it->rect.contains(p)) continue;
        if (!isTarget(*it->object) || !ControlGroup::groupsBlockRaycasts(*it->object)) continue;
        return it->object;
    }
    return nullptr;
}

void UiPointer::dispatch(Runtime& rt, int width, int height) {
    Input* input = rt.service<Input>();
    if (!events_.empty()) {
        // Handlers may change the interface, so each event sees the layout as it is then;
        // events they queue wait for the next frame.
        dispatching_.swap(events_);
        for (auto& e : dispatching_) {
            layoutCanvas(rt, width, height, layout_);
            handle(e, layout_, input);
        }
        dispatching_.clear();
    }
    if (input)
        for (auto* pad : touchLookAreas()) pad->feed(*input);
}

void UiPointer::handle(const Event& e, const CanvasLayout& layout, Input* input) {
    if (e.kind == Kind::Press) {
        // A pointer pressed again without its release (which got lost, or a finger id came
        // back) first lets go of what it held, so no control stays held for ever.
        if (auto held = pressed_.find(e.id); held != pressed_.end()) {
            auto* old = dynamic_cast<TouchControl*>(held->second.control.get());
            pressed_.erase(held);
            if (old && input) old->releaseAll(*input);
        }
        Behaviour* control = controlFor(hit(layout, e.position));
        if (!control) return;
        pressed_[e.id] = {Ref<Behaviour>(control), e.position};
        if (auto* s = dynamic_cast<Slider*>(control)) dragSlider(*s, layout, e.position);
        if (input) {
            if (auto* st = dynamic_cast<TouchStick*>(control))
                moveStick(*st, layout, e.position, *input);
            if (auto* tb = dynamic_cast<TouchButton*>(control)) tb->hold(*input);
        }
        return;
    }
    auto it = pressed_.find(e.id);
    if (it == pressed_.end()) return;
    Behaviour* control = it->second.control.get();
    glm::vec2 delta = e.position - it->second.last;
    it->second.last = e.position;
    if (e.kind == Kind::Move) {
        if (!control) return;
        if (auto* s = dynamic_cast<Slider*>(control)) dragSlider(*s, layout, e.position);
        if (input)
            if (auto* st = dynamic_cast<TouchStick*>(control))
                moveStick(*st, layout, e.position, *input);
        if (auto* pad = dynamic_cast<TouchLookArea*>(control)) pad->drag(delta);
        return;
    }
    pressed_.erase(it);
    if (!control) return;
    if (auto* tc = dynamic_cast<TouchControl*>(control)) {
        if (input) tc->releaseAll(*input);
        return;
    }
    if (e.kind == Kind::Release)
        if (auto* b = dynamic_cast<Button*>(control); b && controlFor(hit(layout, e.position)) == b)
            b->click();
}

}  // namespace dusk
