// The SDL event queue, emptied once a frame. The pump keeps the window's state (closed,
// minimised, focused, its size) and its own key (F11, full screen); every other event goes
// to the input handler, which feeds the game's controls.
#pragma once

#include <functional>

union SDL_Event;

namespace dusk {

class Window;

class EventPump {
  public:
    struct Handlers {
        // Keys, mouse, touches, gamepads; also anything the app watches for itself (F3).
        std::function<void(const SDL_Event&)> input;
        // The window was minimised (true) or came back (false); only on a change.
        std::function<void(bool minimised)> minimised;
        // Keyboard focus went elsewhere: whatever was held must be let go.
        std::function<void()> focusLost;
    };

    EventPump(Window& window, Handlers handlers);

    // Handles every waiting event. False once the window was asked to close.
    bool poll();
    // Sleeps until an event comes or `ms` pass (while there is nothing to draw).
    void idle(int ms);

    bool closed() const { return closed_; }
    bool minimised() const { return minimised_; }
    bool focused() const { return focused_; }
    // Nothing to draw: minimised, or (as some systems report that) a window of no pixels.
    bool hidden() const;

  private:
    void handle(const SDL_Event& e);

    Window& window_;
    Handlers handlers_;
    bool closed_ = false;
    bool minimised_ = false;
    bool focused_ = true;
};

}  // namespace dusk
