// The built-in frame profiler: where a frame's time goes (input, behaviours, sequences,
// physics, AI, render on the CPU, the wait for the GPU, audio), frame by frame, with the
// median, 95th and 99th percentile over the frames it keeps. Code marks its work with a
// ProfileScope; time goes to the innermost open scope, so nested sections (the soldiers'
// ray casts inside their fixed step) are not counted twice. With no profiler active a scope
// costs one load and a branch. Nothing here allocates after the profiler is made.
#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace dusk {

enum class ProfileSection : int {
    Input,
    Behaviours,
    Sequences,
    Physics,
    AI,
    RenderCpu,
    GpuWait,
    Audio,
    Other,  // scene switches, deferred destruction, preferences, the loop itself
};
constexpr int kProfileSections = int(ProfileSection::Other) + 1;
const char* profileSectionName(ProfileSection s);

struct ProfileStats {
    double median = 0.0, p95 = 0.0, p99 = 0.0, max = 0.0;  // milliseconds (or a count)
};

class FrameProfiler {
  public:
    // Keeps the last `frames` frames.
    explicit FrameProfiler(std::size_t frames);
    ~FrameProfiler();
    FrameProfiler(const FrameProfiler&) = delete;
    FrameProfiler& operator=(const FrameProfiler&) = delete;

    // The profiler scopes report to; nullptr: none. A profiler that is destroyed stops
    // being the active one.
    static FrameProfiler* active() { return active_; }
    static void setActive(FrameProfiler* p) { active_ = p; }

    // Counts heap allocations for the frame's allocation row; nullptr: no such row.
    using AllocationCounter = std::uint64_t (*)();
    void setAllocationCounter(AllocationCounter counter) { allocations_ = counter; }
    // Milliseconds of a clock; the steady clock unless a test sets its own.
    using ClockMs = double (*)();
    void setClock(ClockMs clock) { clock_ = clock; }
    bool countsAllocations() const { return allocations_ != nullptr; }

    void beginFrame();
    // Closes the frame and keeps it (dropping the oldest once full) unless `keep` is false
    // (warm-up frames).
    void endFrame(bool keep = true);

    void enter(ProfileSection s);
    void leave();

    std::size_t frames() const { return count_; }
    ProfileStats stats(ProfileSection s) const;
    ProfileStats frameStats() const;  // whole frames
    // Of the sum of some sections per frame (the game's own work: behaviours, sequences,
    // physics and AI).
    ProfileStats sumStats(std::initializer_list<ProfileSection> parts) const;
    ProfileStats allocationStats() const;  // allocations per frame
    // The last frame's milliseconds in a section.
    double last(ProfileSection s) const;
    double lastFrame() const;

    // The table the bench prints: one line per row, "section  median  p95  p99".
    std::vector<std::string> table() const;

  private:
    static double steadyMs();
    void charge(double now);
    ProfileStats statsOf(const std::vector<float>& column) const;
    ProfileStats statsOfScratch() const;

    static FrameProfiler* active_;
    const std::size_t capacity_;
    // Column per section (and the whole frame, and allocations), one value per kept frame.
    std::array<std::vector<float>, kProfileSections> sections_;
    std::vector<float> total_, allocs_;
    mutable std::vector<float> scratch_;
    std::size_t next_ = 0, count_ = 0;

    // The frame under way.
    std::array<double, kProfileSections> now_{};
    std::array<double, kProfileSections> last_{};
    double lastTotal_ = 0.0;
    std::array<ProfileSection, 32> stack_{};
    int depth_ = 0;
    bool inFrame_ = false;
    double frameStart_ = 0.0, mark_ = 0.0;
    ClockMs clock_ = &steadyMs;
    AllocationCounter allocations_ = nullptr;
    std::uint64_t allocationsAtStart_ = 0;
};

class ProfileScope {
  public:
    explicit ProfileScope(ProfileSection s) : profiler_(FrameProfiler::active()) {
        if (profiler_) profiler_->enter(s);
    }
    ~ProfileScope() {
        if (profiler_) profiler_->leave();
    }
    ProfileScope(const ProfileScope&) = delete;
    ProfileScope& operator=(const ProfileScope&) = delete;

  private:
    FrameProfiler* profiler_;
};

}  // namespace dusk
