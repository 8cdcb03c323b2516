// The desktop loop's frame clock.
#include "engine/platform/frame_clock.h"

namespace dusk {

float FrameClock::lap() {
    auto now = Clock::now();
    float s = std::chrono::duration<float>(now - last_).count();
    last_ = now;
    return s;
}

}  // namespace dusk
