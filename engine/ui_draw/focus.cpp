// Choosing, moving and pressing the focus.
#include "engine/ui_draw/focus.h"

#include <cmath>
#include <glm/geometric.hpp>
#include <limits>
#include <vector>

#include "engine/core/context.h"
#include "engine/core/runtime.h"
#include "engine/input/input.h"
#include "engine/ui/button.h"
#include "engine/ui/slider.h"
#include "engine/ui_draw/pointer.h"

namespace dusk {
namespace {

// Holds a plain pointer, good only within the update that built the list.
struct Candidate {
    Behaviour* control;
    UiRect rect;
};

// The search starts at the object itself, so a FocusScope on the control's own object counts too.
bool inScope(const GameObject& o) {
    for (const GameObject* p = &o; p; p = p->parent())
        if (p->getComponent<FocusScope>()) return true;
    return false;
}

// A usable Button wins over a Slider on the same object.
Behaviour* controlOn(const GameObject& o) {
    if (auto* b = o.getComponent<Button>(); b && b->isInteractable()) return b;
    if (auto* s = o.getComponent<Slider>(); s && s->isInteractable()) return s;
    return nullptr;
}

// The controls that keys can reach now, in drawing order.
std::vector<Candidate> candidates(const CanvasLayout& layout) {
    std::vector<Candidate> out;
    for (const UiElement& e : layout.elements) {
        Behaviour* c = controlOn(*e.object);
        if (!c || e.rect.size.x <= 0.0f || e.rect.size.y <= 0.0f || !inScope(*e.object)) continue;
        // Covered controls (behind a dialog) can not take the focus.
        GameObject* top = UiPointer::hit(layout, e.rect.min + e.rect.size * 0.5f);
        // Only the centre point is tested: a control with a covered edge but a free middle stays
        // reachable, and one covered in the middle does not.
        if (UiPointer::controlFor(top) != c) continue;
        out.push_back({c, e.rect});
    }
    return out;
}

glm::vec2 centre(const UiRect& r) {
    return r.min + r.size * 0.5f;
}

// The nearest candidate from `from` in direction `dir` (0 up, 1 down, 2 left, 3 right):
// distance along the way plus twice the distance across it.
Behaviour* nearest(const std::vector<Candidate>& all, const Candidate& from, int dir) {
    static const glm::vec2 ways[4] = {{0, 1}, {0, -1}, {-1, 0}, {1, 0}};
    const glm::vec2 way = ways[dir], c = centre(from.rect);
    Behaviour* best = nullptr;
    float bestScore = std::numeric_limits<float>::max();
    for (const Candidate& k : all) {
        if (k.control == from.control) continue;
        glm::vec2 d = centre(k.rect) - c;
        float along = glm::dot(d, way);
        // Leaves out whatever lies behind or level with the start, with one pixel of slack for
        // rounding.
        if (along <= 1.0f) continue;
        float across = std::fabs(glm::dot(d, glm::vec2(-way.y, way.x)));
        // Going right, a control 100 along and 40 across scores 180 and loses to one 150 straight
        // ahead.
        float score = along + 2.0f * across;
        // On equal scores the control drawn earlier wins.
        if (score < bestScore) {
            bestScore = score;
            best = k.control;
        }
    }
    return best;
}

}  // namespace

bool panelWantsPointer(const Runtime& rt) {
    for (const FocusScope* s : rt.liveList<FocusScope>())
        if (s->freesPointer) return true;
    return false;
}

// Checks the stored control again on each call, since it may have been hidden or disabled since.
// focus_ itself is left alone, so the focus shows again if the control becomes usable.
GameObject* FocusNavigator::focused() const {
    Behaviour* b = focus_.get();
    if (!b || !b->gameObject() || !b->gameObject()->activeInHierarchy()) return nullptr;
    return controlOn(*b->gameObject()) == b ? b->gameObject() : nullptr;
}

// Gives a direction on the frame of its press, then again after kRepeatDelay and every
// kRepeatPeriod while held, and -1 in between. If several are pressed in one frame, the order up,
// down, left, right decides.
int FocusNavigator::direction(const Input& input, double now) {
    const char* names[4] = {kUp, kDown, kLeft, kRight};
    for (int d = 0; d < 4; ++d)
        if (input.pressed(names[d])) {
            heldDirection_ = d;
            nextRepeat_ = now + kRepeatDelay;
            return d;
        }
    if (heldDirection_ >= 0 && input.held(names[heldDirection_])) {
        // The small slack keeps rounding in the clock from delaying a repeat by a frame.
        if (now + 1e-6 >= nextRepeat_) {
            // Counted from now and not from the time that was due, so a long frame yields one step
            // and no burst.
            nextRepeat_ = now + kRepeatPeriod;
            return heldDirection_;
        }
        return -1;
    }
    heldDirection_ = -1;
    return -1;
}

// Returns true only when a cancel button was clicked. Moving, submitting and changing a slider all
// return false.
bool FocusNavigator::update(Runtime& rt, int width, int height) {
    Input* input = rt.context().input();
    if (!input) return false;
    // Runs before the early return below so that the hold state follows the keys on every frame.
    // Unscaled time lets repeats go on while game time is stopped.
    const int dir = direction(*input, rt.time().unscaledTime);
    const bool submit = input->pressed(kSubmit), cancel = input->pressed(kCancel);
    if (dir < 0 && !submit && !cancel) return false;

    const CanvasLayout layout = layoutCanvas(rt, width, height);
    const std::vector<Candidate> all = candidates(layout);
    // Searches from the back, as later elements are drawn on top. With no cancel button found, a
    // submit or direction from the same frame is still handled below.
    if (cancel) {
        // The topmost usable back or close button.
        for (auto it = all.rbegin(); it != all.rend(); ++it)
            if (auto* b = dynamic_cast<Button*>(it->control); b && b->cancel) {
                b->click();
                return true;
            }
    }
    if (all.empty()) return false;
    const Candidate* current = nullptr;
    for (const Candidate& k : all)
        if (k.control == focus_.get()) current = &k;
    if (!current) {
        // The first key press only shows where the focus is.
        if (dir >= 0 || submit) focus_ = all.front().control;
        return false;
    }
    // Submit takes precedence over a direction in the same frame, and does nothing on a slider.
    if (submit) {
        if (auto* b = dynamic_cast<Button*>(current->control)) b->click();
        return false;
    }
    if (dir < 0) return false;
    // Left and right change a focused slider by a twentieth of its range, 0.5 for 0 to 10, so only
    // up and down lead away from it.
    if (auto* s = dynamic_cast<Slider*>(current->control); s && dir >= 2) {
        const float step = (s->maxValue() - s->minValue()) * 0.05f;
        s->setValue(s->value() + (dir == 3 ? step : -step));
        return false;
    }
    // With no control that way, the focus stays where it is.
    if (Behaviour* next = nearest(all, *current, dir)) focus_ = next;
    return false;
}

}  // namespace dusk
