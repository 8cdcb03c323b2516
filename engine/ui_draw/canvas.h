// The canvas: lays the user interface of the live scenes out on the screen and turns it into
// the renderer's 2D draw list. Layout is in reference units (1280 x 720) scaled so that the
// whole reference rectangle fits the screen: a wider screen gains width, a taller one
// height, and nothing laid out for the reference is ever cut off. Rectangles come out in
// pixels from the lower left.
//
// The safe area is where a player can read and reach everything: a margin in from every
// edge and, on screens wider than 2:1 (phones with a camera cut-out in a long edge), the
// extra width at each side as well.
#pragma once

#include <glm/vec2.hpp>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/render/draw_list.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_layout.h"

namespace dusk {

class GameObject;
class Runtime;

constexpr glm::vec2 kReferenceResolution{1280.0f, 720.0f};
// Reference units kept clear along each edge of the screen.
constexpr float kSafeMargin = 8.0f;
// The widest aspect a phone shows without a cut-out; beyond it, the extra width at each
// side is taken as cut-out.
constexpr float kCutoutFreeAspect = 2.0f;

// Pixels per reference unit on a screen of this size.
float canvasScale(int width, int height);
// The safe area of a screen of this size, in reference units from its lower left corner.
UiRect safeAreaOf(int width, int height);

struct UiElement {
    GameObject* object = nullptr;
    UiRect rect;  // pixels, lower left origin
};

struct CanvasLayout {
    float scale = 1.0f;
    UiRect screen;                    // pixels
    UiRect safeArea;                  // pixels
    std::vector<UiElement> elements;  // every laid-out object, in drawing (tree) order
};

// Objects with a RectLayout, active in the hierarchy, of the active and persistent scenes.
// A RectLayout without one above it sits in the whole screen, unless its `area` says
// otherwise. Then the live CanvasViewport cameras are put on their frames.
// The second form refills `out`, keeping its list, so a steady frame allocates nothing.
// With `hiddenToo`, inactive objects are laid out as if shown (a check of every state of a
// screen at once); such a layout is for reading, not for drawing or hit testing.
CanvasLayout layoutCanvas(Runtime& rt, int width, int height, bool hiddenToo = false);
void layoutCanvas(Runtime& rt, int width, int height, CanvasLayout& out, bool hiddenToo = false);

// Puts its camera's viewport on a canvas rectangle, each time the canvas is laid out, so
// that a 3D stand shown beside a panel stays beside it on any screen. Pixels per world
// unit follow the screen's height as the canvas does, so the stand keeps its size too.
// A viewport is cut to the screen; `frame` is meant to lie on it.
class CanvasViewport : public Behaviour {
    DUSK_BEHAVIOUR(CanvasViewport)
  public:
    Ref<GameObject> frame;  // an object with a RectLayout

    void fields(FieldVisitor& v) override { v("frame", frame); }
};

// Registers CanvasViewport for scene files; idempotent.
void registerCanvasComponents();

// Where the renderer anchors a text element's lines for its alignment; named case by case,
// so that reordering either enumeration can not misplace text.
TextAnchor textAnchorOf(TextAlignment alignment);

// Images, text, sliders and touch controls, in tree order (later ones on top); `focused`,
// when given, is framed as the control the keys work on.
void drawCanvas(const CanvasLayout& layout, DrawList2D& out, const GameObject* focused = nullptr);

}  // namespace dusk
