// The F3 overlay of the frame profiler: frame time and rate, and each part of the frame as
// median / 95th / 99th percentile over the frames the profiler keeps. Its cells are written
// into buffers of its own four times a second, so the text is laid out again only then and
// drawing it allocates nothing.
#pragma once

#include <array>

#include "engine/core/profile.h"
#include "engine/render/draw_list.h"

namespace dusk {

class ProfileOverlay {
  public:
    // Rewrites the cells from the profiler when `seconds` (real time) is a quarter second
    // past the last rewrite.
    void update(const FrameProfiler& profiler, double seconds);
    void draw(DrawList2D& out, int width, int height) const;

    static constexpr int kRows = kProfileSections + 3;  // title, header, sections, allocations
    static constexpr int kColumns = 4;                  // name, median, p95, p99

  private:
    using Cell = std::array<char, 32>;
    std::array<std::array<Cell, kColumns>, kRows> cells_{};
    int rows_ = 0;
    double nextAt_ = -1.0;
};

}  // namespace dusk
