// Writing and drawing the profiler overlay.
#include "engine/ui_draw/profile_overlay.h"

#include <cstdio>

#include "engine/ui_draw/canvas.h"

namespace dusk {

// Formats the profiler's statistics into a fixed grid of character cells and draws that grid as
// text at the upper left. The update fills the cells and sets the row count; drawing only reads
// them, so it can repeat between rewrites and shows nothing before the first one.
void ProfileOverlay::update(const FrameProfiler& p, double seconds) {
    if (seconds < nextAt_) return;
    // Counted from now and not from the missed time, so a long stall leads to one rewrite and not
    // several in a row.
    nextAt_ = seconds + 0.25;
    int r = 0;
    auto row = [&](const char* name, const char* format, double a, double b, double c) {
        // The shared counter stacks rows in call order, so a new row here needs room in kRows.
        auto& cells = cells_[std::size_t(r++)];
        std::snprintf(cells[0].data(), cells[0].size(), "%s", name);
        std::snprintf(cells[1].data(), cells[1].size(), format, a);
        std::snprintf(cells[2].data(), cells[2].size(), format, b);
        std::snprintf(cells[3].data(), cells[3].size(), format, c);
    };
    const ProfileStats f = p.frameStats();
    auto& title = cells_[std::size_t(r++)];
    // A median of 20 ms reads as 50 fps; with no frames measured the guard prints 0 instead of
    // dividing by zero.
    std::snprintf(title[0].data(), title[0].size(), "%.1f ms  %.0f fps", f.median,
                  f.median > 0 ? 1000.0 / f.median : 0.0);
    // An empty string marks a cell that draw() skips.
    title[1][0] = title[2][0] = title[3][0] = 0;
    auto& head = cells_[std::size_t(r++)];
    std::snprintf(head[0].data(), head[0].size(), "ms");
    std::snprintf(head[1].data(), head[1].size(), "median");
    std::snprintf(head[2].data(), head[2].size(), "p95");
    std::snprintf(head[3].data(), head[3].size(), "p99");
    for (int i = 0; i < kProfileSections; ++i) {
        const ProfileStats s = p.stats(ProfileSection(i));
        row(profileSectionName(ProfileSection(i)), "%.2f", s.median, s.p95, s.p99);
    }
    if (p.countsAllocations()) {
        const ProfileStats a = p.allocationStats();
        row("allocations", "%.0f", a.median, a.p95, a.p99);
    }
    rows_ = r;
}

void ProfileOverlay::draw(DrawList2D& out, int width, int height) const {
    if (rows_ == 0) return;
    const float px = 13.0f * canvasScale(width, height);
    const float lineHeight = px * 1.3f, nameWidth = px * 7.0f, column = px * 4.0f;
    // Below the row of corner buttons most screens have, so it hides none of them.
    const float left = 8.0f, top = float(height) - 100.0f * canvasScale(width, height);
    const float right = left + nameWidth + column * 3.0f;
    // Y grows upwards, so the box reaches down from `top` by one line height per row.
    out.rect(plainRect({left - 4.0f, top - lineHeight * float(rows_) - 6.0f},
                       {right + 4.0f, top + 2.0f}, {0, 0, 0, 0.6f}));
    for (int r = 0; r < rows_; ++r) {
        const float y = top - lineHeight * float(r);
        for (int c = 0; c < kColumns; ++c) {
            const Cell& cell = cells_[std::size_t(r)][std::size_t(c)];
            if (!cell[0]) continue;
            DrawText t;
            // The name (or the title) from the left, the figures to the right of their column.
            t.min = {c == 0 ? left : left + nameWidth + column * float(c - 1), y - lineHeight};
            // The first column may run to the far edge, which the title needs. At scale 1 the
            // median column ends at 8 + 91 + 52 = 151.
            t.max = {c == 0 ? right : left + nameWidth + column * float(c), y};
            t.text = cell.data();
            t.pixelSize = px;
            t.anchor = c == 0 ? TextAnchor::UpperLeft : TextAnchor::UpperRight;
            t.color =
                r == 0 ? glm::vec4(1.0f, 1.0f, 0.4f, 1.0f) : glm::vec4(0.9f, 0.9f, 0.9f, 1.0f);
            out.text(t);
        }
    }
}

}  // namespace dusk
