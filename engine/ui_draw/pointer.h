// Pointer input on the user interface: mouse and touches find the topmost element under
// them, press buttons (a click is a press and a release on the same button), drag sliders
// and work the touch controls. Control groups decide what can be hit (blocksRaycasts) and
// what can be used (interactable); the controls check the latter themselves.
//
// Events are queued as they come from the device and dispatched at the start of a frame,
// after Input::beginFrame, so handlers run where the game expects input to arrive.
#pragma once

#include <cstdint>
#include <glm/vec2.hpp>
#include <map>
#include <vector>

#include "engine/core/component.h"
#include "engine/ui_draw/canvas.h"

namespace dusk {

class Input;

class UiPointer {
  public:
    static constexpr std::int64_t kMouse = -1;  // the mouse's pointer id; touches use theirs

    enum class Kind { Press, Move, Release, Cancel };
    // Positions in pixels from the lower left of the screen.
    void queue(Kind kind, std::int64_t id, glm::vec2 position) {
        events_.push_back({kind, id, position});
    }
    // Queues a cancel for every pointer that is down (their releases will not come: the
    // window lost focus).
    void cancelAll() {
        for (auto& [id, press] : pressed_) queue(Kind::Cancel, id, press.last);
    }
    // Dispatches the queued events against the current layout and feeds the look pads.
    void dispatch(Runtime& rt, int width, int height);

    // The Button, Slider or touch control that takes a press on `o`: the first on it or on
    // its parents.
    static Behaviour* controlFor(GameObject* o);
    // The object whose element is topmost under `position` and can be hit, or nullptr.
    static GameObject* hit(const CanvasLayout& layout, glm::vec2 position);
    // Whether a pointer is on a control now (the app keeps the mouse free meanwhile).
    bool busy() const { return !pressed_.empty(); }

  private:
    struct Event {
        Kind kind;
        std::int64_t id;
        glm::vec2 position;
    };
    struct Press {
        Ref<Behaviour> control;  // the Button, Slider or touch control that took the press
        glm::vec2 last{0.0f};
    };
    // True when the event ran game code (a click, a slider's change handler), which may have
    // changed the interface.
    bool handle(const Event& e, const CanvasLayout& layout, Input* input);

    std::vector<Event> events_, dispatching_;  // two lists swapped, both kept
    CanvasLayout layout_;
    std::map<std::int64_t, Press> pressed_;
};

}  // namespace dusk
