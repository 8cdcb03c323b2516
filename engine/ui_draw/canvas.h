// The canvas: lays the user interface of the live scenes out on the screen and turns it into
// the renderer's 2D draw list. Layout is in reference units (1280 x 720) scaled to the
// screen by the geometric mean of the width and height ratios, so the interface keeps its
// proportions on any screen; rectangles come out in pixels from the lower left.
#pragma once

#include <glm/vec2.hpp>
#include <vector>

#include "engine/render/draw_list.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_layout.h"

namespace dusk {

class GameObject;
class Runtime;

constexpr glm::vec2 kReferenceResolution{1280.0f, 720.0f};

// Pixels per reference unit on a screen of this size.
float canvasScale(int width, int height);

struct UiElement {
    GameObject* object = nullptr;
    UiRect rect;  // pixels, lower left origin
};

struct CanvasLayout {
    float scale = 1.0f;
    std::vector<UiElement> elements;  // every laid-out object, in drawing (tree) order
};

// Objects with a RectLayout, active in the hierarchy, of the active and persistent scenes.
// A RectLayout without one above it sits in the whole screen.
// The second form refills `out`, keeping its list, so a steady frame allocates nothing.
CanvasLayout layoutCanvas(Runtime& rt, int width, int height);
void layoutCanvas(Runtime& rt, int width, int height, CanvasLayout& out);

// Where the renderer anchors a text element's lines for its alignment; named case by case,
// so that reordering either enumeration can not misplace text.
TextAnchor textAnchorOf(TextAlignment alignment);

// Images, text, sliders and touch controls, in tree order (later ones on top); `focused`,
// when given, is framed as the control the keys work on.
void drawCanvas(const CanvasLayout& layout, DrawList2D& out, const GameObject* focused = nullptr);

}  // namespace dusk
