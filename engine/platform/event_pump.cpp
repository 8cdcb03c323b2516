// Window events on SDL2.
#include "engine/platform/event_pump.h"

#include <SDL.h>

#include "engine/platform/window.h"

namespace dusk {

EventPump::EventPump(Window& window, Handlers handlers)
    : window_(window), handlers_(std::move(handlers)) {}

// A quit event ends the loop at once and leaves later events in the queue. From then on each call
// returns false without reading any.
bool EventPump::poll() {
    SDL_Event e;
    while (!closed_ && SDL_PollEvent(&e)) handle(e);
    return !closed_;
}

// With a null event SDL only waits and leaves the event in the queue, so the next poll() still
// gets it.
void EventPump::idle(int ms) {
    SDL_WaitEventTimeout(nullptr, ms);
}

bool EventPump::hidden() const {
    return minimised_ || window_.width() <= 0 || window_.height() <= 0;
}

void EventPump::handle(const SDL_Event& e) {
    auto setMinimised = [&](bool on) {
        // Restored, shown and exposed can all follow one return of the window; this check lets the
        // handler hear of it once.
        if (minimised_ == on) return;
        minimised_ = on;
        if (handlers_.minimised) handlers_.minimised(on);
    };
    if (e.type == SDL_QUIT) {
        closed_ = true;
    } else if (e.type == SDL_WINDOWEVENT) {
        switch (e.window.event) {
            case SDL_WINDOWEVENT_SIZE_CHANGED:
                window_.refreshSize();
                break;
            case SDL_WINDOWEVENT_MINIMIZED:
                setMinimised(true);
                break;
            case SDL_WINDOWEVENT_RESTORED:
            case SDL_WINDOWEVENT_SHOWN:
            case SDL_WINDOWEVENT_EXPOSED:
                setMinimised(false);
                break;
            case SDL_WINDOWEVENT_FOCUS_LOST:
                focused_ = false;
                if (handlers_.focusLost) handlers_.focusLost();
                break;
            case SDL_WINDOWEVENT_FOCUS_GAINED:
                focused_ = true;
                break;
            default:
                break;
        }
    } else if (e.type == SDL_KEYDOWN && e.key.keysym.sym == SDLK_F11 && !e.key.repeat) {
        // Only the first press switches, or holding F11 would flip the window back and forth. Its
        // repeats and its release go on to the input handler.
        window_.toggleFullscreen();
    } else if (handlers_.input) {
        handlers_.input(e);
    }
}

}  // namespace dusk
