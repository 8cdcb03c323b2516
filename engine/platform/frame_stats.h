// Frame timing for the desktop loop: the real step between frames, the smoothed work time
// the frame-time counter shows, and for --bench-frames the per-frame split into logic,
// physics and rendering with its report line.
#pragma once

#include <chrono>
#include <string>
#include <vector>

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

// Milliseconds since `start`.
double msSince(std::chrono::steady_clock::time_point start);

double median(std::vector<double> values);
// The value below which the fraction `p` of the values lie (0.95: the 95th percentile).
double percentile(std::vector<double> values, double p);

class FrameStats {
  public:
    // One frame: `workMs` is the frame's own work (logic and drawing, not the wait for
    // vsync), `totalMs` with presenting; `renderMs` and `physicsMs` are parts of it.
    void add(double totalMs, double workMs, double renderMs, double physicsMs);
    // Smoothed work time; 0 before the first frame.
    double smoothedMs() const { return smoothedMs_; }
    // "16.7 ms  60 fps", for the on-screen counter.
    std::string counterText() const;
    // Only frames added with recording on count for the report.
    void setRecording(bool on) { recording_ = on; }
    std::size_t recorded() const { return total_.size(); }
    // "Bench: median frame 2.10 ms (476 fps): logic 0.310 ms, physics 0.020 ms, rendering
    // 1.70 ms; 95th percentile frame 2.60 ms"; empty with nothing recorded.
    std::string benchReport() const;

  private:
    bool recording_ = false;
    double smoothedMs_ = 0.0;
    std::vector<double> total_, render_, physics_;
};

}  // namespace dusk
