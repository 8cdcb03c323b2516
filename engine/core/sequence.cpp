// Awaitables of timed sequences. They are made inside a coroutine body, which has no object
// to ask: they record how long from now, and the runtime that runs the sequence reads its
// own clock (Runtime::anchorWait).
#include "engine/core/sequence.h"

#include "engine/core/log.h"

namespace dusk {

void Sequence::promise_type::unhandled_exception() {
    // Game code throws nothing; an escaped exception is a programmer's mistake. Log it and
    // let the sequence end instead of taking the frame down.
    Log::error("A timed sequence ended with an exception");
}

WaitAwaitable waitSeconds(double seconds) {
    WaitState s;
    s.kind = WaitState::Kind::Scaled;
    s.seconds = seconds;
    return {std::move(s)};
}

WaitAwaitable waitRealSeconds(double seconds) {
    WaitState s;
    s.kind = WaitState::Kind::Real;
    s.seconds = seconds;
    return {std::move(s)};
}

WaitAwaitable nextFrame() {
    WaitState s;
    s.kind = WaitState::Kind::NextFrame;
    return {std::move(s)};
}

WaitAwaitable waitUntil(std::function<bool()> condition) {
    WaitState s;
    s.kind = WaitState::Kind::Until;
    s.condition = std::move(condition);
    return {std::move(s)};
}

}  // namespace dusk
