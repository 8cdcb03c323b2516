// The real step between frames of the desktop loop. Frame timing, the on-screen counter (F3)
// and the bench report are the built-in profiler's (engine/core/profile.h): one path.
#pragma once

#include <chrono>

namespace dusk {

// Real seconds between laps, on the steady clock.
class FrameClock {
  public:
    FrameClock() : last_(Clock::now()) {}
    // Seconds since the last lap (or the start) and starts the next one.
    float lap();
    // Starts afresh: a stretch with nothing drawn must not count as one long step.
    void reset() { last_ = Clock::now(); }

  private:
    using Clock = std::chrono::steady_clock;
    Clock::time_point last_;
};

}  // namespace dusk
