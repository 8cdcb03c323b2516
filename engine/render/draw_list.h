// The 2D layer a renderer draws over the 3D view: rectangles (plain, pictures, discs) and
// text runs in screen pixels, origin at the lower left, in the order given. The user
// interface and the frame profiler fill it; the renderer knows nothing of UI objects.
// Items point at pictures' paths and texts owned by their makers (components, the
// profiler), which stay put until the frame is drawn, so filling a list kept from the last
// frame allocates nothing.
#pragma once

#include <filesystem>
#include <glm/vec2.hpp>
#include <glm/vec4.hpp>
#include <string_view>
#include <variant>
#include <vector>

namespace dusk {

enum class DrawShape { Rect, Disc, Ring };

struct DrawRect {
    glm::vec2 min{0.0f};
    glm::vec2 max{0.0f};
    glm::vec4 color{1.0f};
    const std::filesystem::path* image = nullptr;  // none: plain colour
    glm::vec4 uv{0.0f, 0.0f, 1.0f, 1.0f};          // u0, v0, u1, v1 of the picture (v up)
    DrawShape shape = DrawShape::Rect;
    float dissolve = 0.0f;
};

inline DrawRect plainRect(glm::vec2 min, glm::vec2 max, glm::vec4 color,
                          DrawShape shape = DrawShape::Rect) {
    DrawRect r;
    r.min = min;
    r.max = max;
    r.color = color;
    r.shape = shape;
    return r;
}

// Anchor of text inside its rectangle, in the order upper/middle/lower x left/centre/right.
enum class TextAnchor {
    UpperLeft,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight,
};

struct DrawText {
    glm::vec2 min{0.0f};
    glm::vec2 max{0.0f};
    std::string_view text;  // UTF-8; wraps at word breaks to the rectangle's width
    float pixelSize = 14.0f;
    TextAnchor anchor = TextAnchor::UpperLeft;
    glm::vec4 color{1.0f};
};

using DrawItem = std::variant<DrawRect, DrawText>;

struct DrawList2D {
    std::vector<DrawItem> items;
    void rect(const DrawRect& r) { items.emplace_back(r); }
    void text(const DrawText& t) { items.emplace_back(t); }
    void clear() { items.clear(); }
};

}  // namespace dusk
