// Frame profiler bookkeeping and its table.
#include "engine/core/profile.h"

#include <algorithm>
#include <cstdio>

namespace dusk {

// Not owned: whoever calls setActive keeps the profiler alive, and its destructor clears this
// pointer.
FrameProfiler* FrameProfiler::active_ = nullptr;

const char* profileSectionName(ProfileSection s) {
    // The order must follow ProfileSection, because the enum value is the index.
    static constexpr const char* names[kProfileSections] = {"input",    "behaviours", "sequences",
                                                            "physics",  "AI",         "render CPU",
                                                            "GPU wait", "audio",      "other"};
    const int i = int(s);
    return i >= 0 && i < kProfileSections ? names[i] : "?";
}

// At least one frame is kept, or endFrame would take next_ modulo zero. The columns get their full
// size now because endFrame writes by index.
FrameProfiler::FrameProfiler(std::size_t frames) : capacity_(std::max<std::size_t>(frames, 1)) {
    for (auto& c : sections_) c.assign(capacity_, 0.0f);
    total_.assign(capacity_, 0.0f);
    allocs_.assign(capacity_, 0.0f);
    scratch_.reserve(capacity_);
}

FrameProfiler::~FrameProfiler() {
    if (active_ == this) active_ = nullptr;
}

double FrameProfiler::steadyMs() {
    return std::chrono::duration<double, std::milli>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Gives the time since mark_ to the innermost open section, or to Other when none is open, then
// moves mark_ on. With Physics entered at 2 ms, AI at 5, AI left at 6 and Physics at 9, AI gets 1
// and Physics 3 + 3 = 6.
void FrameProfiler::charge(double now) {
    // Scopes nested deeper than the stack keep their time with the deepest one it holds.
    const int top = std::min(depth_, int(stack_.size()));
    const ProfileSection s = top > 0 ? stack_[std::size_t(top - 1)] : ProfileSection::Other;
    now_[std::size_t(s)] += now - mark_;
    mark_ = now;
}

void FrameProfiler::beginFrame() {
    now_.fill(0.0);
    // Drops scopes still open from the frame before; their late leave() does nothing if it finds
    // depth_ at 0.
    depth_ = 0;
    inFrame_ = true;
    frameStart_ = mark_ = clock_();
    if (allocations_) allocationsAtStart_ = allocations_();
}

void FrameProfiler::enter(ProfileSection s) {
    if (!inFrame_) return;
    // Charged before the push, so the time up to here goes to the enclosing section.
    charge(clock_());
    if (depth_ < int(stack_.size())) stack_[std::size_t(depth_)] = s;
    // Counts on even when the stack is full, so that every leave() still pairs with its own
    // enter().
    ++depth_;
}

void FrameProfiler::leave() {
    if (!inFrame_ || depth_ == 0) return;
    charge(clock_());
    --depth_;
}

void FrameProfiler::endFrame(bool keep) {
    if (!inFrame_) return;
    const double end = clock_();
    // The same clock reading closes the last section and the total, so the sections add up to the
    // frame apart from rounding.
    charge(end);
    inFrame_ = false;
    last_ = now_;
    lastTotal_ = end - frameStart_;
    // last_ and lastTotal_ are already set, so last() and lastFrame() report frames that are not
    // kept as well.
    if (!keep) return;
    for (int i = 0; i < kProfileSections; ++i)
        sections_[std::size_t(i)][next_] = float(now_[std::size_t(i)]);
    total_[next_] = float(lastTotal_);
    allocs_[next_] = allocations_ ? float(allocations_() - allocationsAtStart_) : 0.0f;
    // The columns form a ring: with a capacity of 3, the fourth kept frame overwrites slot 0 and
    // count_ stays at 3.
    next_ = (next_ + 1) % capacity_;
    count_ = std::min(count_ + 1, capacity_);
}

ProfileStats FrameProfiler::statsOf(const std::vector<float>& column) const {
    // Slots fill from 0, so the first count_ values are the valid ones even before the ring is
    // full. Sorting needs a copy, as the same index in each column must stay the same frame.
    scratch_.assign(column.begin(), column.begin() + std::ptrdiff_t(count_));
    return statsOfScratch();
}

ProfileStats FrameProfiler::sumStats(std::initializer_list<ProfileSection> parts) const {
    scratch_.assign(count_, 0.0f);
    // Added up frame by frame before ranking, because percentiles of single sections do not add up
    // to the percentile of their sum.
    for (ProfileSection p : parts)
        for (std::size_t i = 0; i < count_; ++i) scratch_[i] += sections_[std::size_t(p)][i];
    return statsOfScratch();
}

ProfileStats FrameProfiler::statsOfScratch() const {
    ProfileStats s;
    // With no frames, count_ - 1 would wrap round and back() would read an empty vector.
    if (count_ == 0) return s;
    std::sort(scratch_.begin(), scratch_.end());
    auto at = [&](double p) {
        // Picks a kept value without interpolating. With 10 frames the median is index 5, the
        // upper of the middle two, while p95 (9.5) and p99 (9.9) both land on index 9, the
        // maximum.
        return double(scratch_[std::min(count_ - 1, std::size_t(p * double(count_)))]);
    };
    s.median = at(0.5);
    s.p95 = at(0.95);
    s.p99 = at(0.99);
    s.max = double(scratch_.back());
    return s;
}

ProfileStats FrameProfiler::stats(ProfileSection s) const {
    return statsOf(sections_[std::size_t(s)]);
}
ProfileStats FrameProfiler::frameStats() const {
    return statsOf(total_);
}
ProfileStats FrameProfiler::allocationStats() const {
    return statsOf(allocs_);
}
double FrameProfiler::last(ProfileSection s) const {
    return last_[std::size_t(s)];
}
double FrameProfiler::lastFrame() const {
    return lastTotal_;
}

std::vector<std::string> FrameProfiler::table() const {
    std::vector<std::string> out;
    char buf[128];
    auto row = [&](const char* name, const ProfileStats& s, const char* format) {
        std::snprintf(buf, sizeof buf, format, name, s.median, s.p95, s.p99);
        out.emplace_back(buf);
    };
    out.emplace_back("section           median      p95      p99   (ms)");
    for (int i = 0; i < kProfileSections; ++i)
        row(profileSectionName(ProfileSection(i)), stats(ProfileSection(i)),
            "%-14s %9.3f %8.3f %8.3f");
    row("frame", frameStats(), "%-14s %9.3f %8.3f %8.3f");
    row("game logic",
        sumStats({ProfileSection::Behaviours, ProfileSection::Sequences, ProfileSection::Physics,
                  ProfileSection::AI}),
        "%-14s %9.3f %8.3f %8.3f   (behaviours + sequences + physics + AI)");
    const double m = frameStats().median;
    // A median of 16.7 ms prints as 59.9; a median of 0, as with no frames kept, prints 0.0
    // instead of dividing by zero.
    std::snprintf(buf, sizeof buf, "%-14s %9.1f", "fps (median)", m > 0 ? 1000.0 / m : 0.0);
    out.emplace_back(buf);
    if (allocations_) {
        const ProfileStats a = allocationStats();
        std::snprintf(buf, sizeof buf, "%-14s %9.0f %8.0f %8.0f   (max %.0f)", "allocations",
                      a.median, a.p95, a.p99, a.max);
        out.emplace_back(buf);
    }
    return out;
}

}  // namespace dusk
