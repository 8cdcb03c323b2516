// Timed sequences: C++20 coroutines owned by a behaviour and resumed by the frame loop.
//
//   dusk::Sequence Door::open() {
//       play();
//       co_await dusk::waitSeconds(1.0f);   // scaled time: holds while the game is paused
//       finish();
//   }
//   startSequence(open());                   // runs up to the first wait before returning
#pragma once

#include <coroutine>
#include <cstdint>
#include <functional>
#include <utility>

namespace dusk {

using SequenceId = std::uint64_t;

// What a suspended sequence waits for.
struct WaitState {
    enum class Kind { None, Scaled, Real, NextFrame, Until };
    Kind kind = Kind::None;
    // An awaitable is made inside a coroutine body, which has no runtime at hand: it records
    // `seconds` from now, and the runtime that resumed the sequence sets `until` and `frame`
    // from its own clock as soon as the sequence is suspended again (`anchored`).
    double seconds = 0;
    bool anchored = false;
    double until = 0;         // scaled or real time to reach
    std::uint64_t frame = 0;  // NextFrame: the frame it was suspended in
    std::function<bool()> condition;
};

class Sequence {
  public:
    struct promise_type {
        WaitState wait;
        Sequence get_return_object() {
            return Sequence(std::coroutine_handle<promise_type>::from_promise(*this));
        }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception();
    };
    using Handle = std::coroutine_handle<promise_type>;

    Sequence() = default;
    explicit Sequence(Handle h) : handle_(h) {}
    Sequence(Sequence&& o) noexcept : handle_(std::exchange(o.handle_, {})) {}
    Sequence& operator=(Sequence&& o) noexcept {
        if (this != &o) {
            reset();
            handle_ = std::exchange(o.handle_, {});
        }
        return *this;
    }
    Sequence(const Sequence&) = delete;
    Sequence& operator=(const Sequence&) = delete;
    ~Sequence() { reset(); }

    Handle release() { return std::exchange(handle_, {}); }

  private:
    void reset() {
        if (handle_) handle_.destroy();
        handle_ = {};
    }
    Handle handle_;
};

// The awaitables. Each records its condition in the promise; the scheduler checks it.
struct WaitAwaitable {
    WaitState state;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Sequence::Handle h) { h.promise().wait = std::move(state); }
    void await_resume() const noexcept {}
};

// Scaled seconds from now (game time; stands still at time scale 0).
WaitAwaitable waitSeconds(double seconds);
// Real seconds from now (goes on while paused).
WaitAwaitable waitRealSeconds(double seconds);
// Resumes in the next frame's sequence step.
WaitAwaitable nextFrame();
// Resumes in the first sequence step in which `condition` holds.
WaitAwaitable waitUntil(std::function<bool()> condition);

}  // namespace dusk
