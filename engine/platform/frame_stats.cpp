// Frame timing and the benchmark line.
#include "engine/platform/frame_stats.h"

#include <algorithm>
#include <cstdio>

namespace dusk {

// Times laps on the steady clock, keeps a running work time for the on-screen counter, and boils
// recorded frames down to one bench line. FrameStats::add() feeds both: each call moves the
// smoothed value, and with recording on it also appends to three vectors that grow together, so
// index i means the same frame in all of them. benchReport() relies on that pairing.
float FrameClock::lap() {
    auto now = Clock::now();
    float s = std::chrono::duration<float>(now - last_).count();
    last_ = now;
    return s;
}

double msSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

// Takes its own copy to sort, so the caller's frame order survives. With an even count it picks
// the upper middle: four values give index 2.
double median(std::vector<double> v) {
    if (v.empty()) return 0.0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

double percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0.0;
    std::sort(v.begin(), v.end());
    // Ten values at 0.95 give 9.5, cut to index 9; the clamp keeps a `p` of 1 inside the vector.
    return v[std::min(v.size() - 1, std::size_t(std::max(0.0, p) * double(v.size())))];
}

void FrameStats::add(double totalMs, double workMs, double renderMs, double physicsMs) {
    // Zero stands for no frame yet, so the first one seeds the average. After 10 ms, a 20 ms frame
    // moves it to 11.
    smoothedMs_ = smoothedMs_ == 0.0 ? workMs : smoothedMs_ * 0.9 + workMs * 0.1;
    if (!recording_) return;
    total_.push_back(totalMs);
    render_.push_back(renderMs);
    physics_.push_back(physicsMs);
}

std::string FrameStats::counterText() const {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.1f ms  %.0f fps", smoothedMs_,
                  smoothedMs_ > 0 ? 1000.0 / smoothedMs_ : 0.0);
    return buf;
}

std::string FrameStats::benchReport() const {
    if (total_.empty()) return {};
    std::vector<double> logic(total_.size());
    // Logic is what remains of the total, so time spent presenting counts in it.
    for (std::size_t i = 0; i < total_.size(); ++i) logic[i] = total_[i] - render_[i] - physics_[i];
    const double m = median(total_);
    char buf[256];
    std::snprintf(buf, sizeof buf,
                  "Bench: median frame %.2f ms (%.0f fps): logic %.3f ms, physics %.3f ms, "
                  "rendering %.2f ms; 95th percentile frame %.2f ms",
                  m, m > 0 ? 1000.0 / m : 0.0, median(logic), median(physics_), median(render_),
                  percentile(total_, 0.95));
    return buf;
}

}  // namespace dusk
