// Canvas layout and the UI's draw list.
#include "engine/ui_draw/canvas.h"

#include <algorithm>
#include <cmath>

#include "engine/core/context.h"
#include "engine/core/runtime.h"
#include "engine/input/input.h"
#include "engine/render/render_components.h"
#include "engine/ui/button.h"
#include "engine/ui/control_group.h"
#include "engine/ui/graphic.h"
#include "engine/ui/slider.h"
#include "engine/ui_draw/touch_controls.h"

namespace dusk {

float canvasScale(int width, int height) {
    // A window with no size gets 1 instead of 0, because layoutCanvas and safeAreaOf divide by
    // this result.
    if (width <= 0 || height <= 0) return 1.0f;
    // The tighter axis decides, so the reference rectangle fits both ways. 2400 x 1080 gives
    // min(1.875, 1.5) = 1.5, and the canvas is then 1600 x 720 units.
    return std::min(float(width) / kReferenceResolution.x, float(height) / kReferenceResolution.y);
}

UiRect safeAreaOf(int width, int height) {
    const float scale = canvasScale(width, height);
    const glm::vec2 screen = glm::vec2(std::max(width, 0), std::max(height, 0)) / scale;
    // Half of the width beyond 2:1 goes to each side, and a narrower screen gets 0. At 1600 x 720
    // units this is (1600 - 1440) / 2 = 80, so the inset is 88 by 8 and the safe area 1424 x 704.
    const float cutout = std::max(0.0f, (screen.x - screen.y * kCutoutFreeAspect) * 0.5f);
    const glm::vec2 inset{kSafeMargin + cutout, kSafeMargin};
    // On a screen smaller than its two margins the size stops at zero instead of turning negative.
    return UiRect{inset, glm::max(screen - inset * 2.0f, glm::vec2(0.0f))};
}

namespace {

// The cast matches by base class, so a component of any type derived from TouchControl marks its
// object.
bool isTouchControl(const GameObject& o) {
    for (auto& c : o.components())
        if (dynamic_cast<const TouchControl*>(c.get())) return true;
    return false;
}

// What stays the same for a whole walk, worked out once in layoutCanvas and handed down the
// recursion by reference.
struct Areas {
    UiRect screen, safe;  // reference units
    float scale;
    bool hiddenToo;
    bool touchLayer;
};

// Adds an object before its children, which is what makes the element list a drawing order. An
// object without a RectLayout adds nothing and passes its parent's rectangle on to its children
// unchanged.
void layoutTree(GameObject& obj, const UiRect& parent, const Areas& areas,
                std::vector<UiElement>& out) {
    // Returning here drops the whole subtree. As the walk starts at the roots, testing activeSelf
    // at each level amounts to active in the hierarchy.
    if (!obj.activeSelf() && !areas.hiddenToo) return;
    // A hidden touch layer is neither drawn nor hit: its controls and what they carry.
    if (!areas.touchLayer && !areas.hiddenToo && isTouchControl(obj)) return;
    UiRect here = parent;
    if (auto* r = obj.getComponent<RectLayout>()) {
        // SafeArea and Screen ignore the parent's rectangle, however deep the object sits in the
        // tree.
        const UiRect& in = r->area == LayoutArea::SafeArea ? areas.safe
                           : r->area == LayoutArea::Screen ? areas.screen
                                                           : parent;
        here = r->rectIn(in);
        // Only the stored copy is in pixels. `here` stays in reference units because the children
        // are laid out from it.
        out.push_back({&obj, {here.min * areas.scale, here.size * areas.scale}});
    }
    for (std::size_t i = 0; i < obj.childCount(); ++i) layoutTree(*obj.child(i), here, areas, out);
}

// Turns a frame's pixels into fractions of the screen for its camera: a frame at x 960 and 480
// wide on a 1920 screen gives 0.5 and 0.25. When the frame is not among the elements, for instance
// because it is hidden, the camera keeps the viewport it had.
void placeViewports(Runtime& rt, const CanvasLayout& layout) {
    const glm::vec2 screen = layout.screen.size;
    if (screen.x <= 0.0f || screen.y <= 0.0f) return;
    for (CanvasViewport* v : rt.liveList<CanvasViewport>()) {
        auto* camera = v->gameObject()->getComponent<Camera>();
        const GameObject* frame = v->frame.get();
        if (!camera || !frame) continue;
        for (const UiElement& e : layout.elements) {
            if (e.object != frame) continue;
            camera->viewportRect = {e.rect.min / screen, e.rect.size / screen};
            break;
        }
    }
}

// The colour's own alpha is replaced, not multiplied, so `opacity` must already hold everything
// that makes the element transparent.
glm::vec4 tint(const glm::vec4& color, float opacity) {
    return {color.r, color.g, color.b, opacity};
}

}  // namespace

CanvasLayout layoutCanvas(Runtime& rt, int width, int height, bool hiddenToo) {
    CanvasLayout layout;
    layoutCanvas(rt, width, height, layout, hiddenToo);
    return layout;
}

void layoutCanvas(Runtime& rt, int width, int height, CanvasLayout& layout, bool hiddenToo) {
    layout.elements.clear();
    layout.scale = canvasScale(width, height);
    const Input* input = rt.context().input();
    // Without an Input the touch layer counts as shown.
    const Areas areas{{{0.0f, 0.0f}, glm::vec2(width, height) / layout.scale},
                      safeAreaOf(width, height),
                      layout.scale,
                      hiddenToo,
                      !input || input->touchLayerShown()};
    layout.screen = {areas.screen.min * areas.scale, areas.screen.size * areas.scale};
    layout.safeArea = {areas.safe.min * areas.scale, areas.safe.size * areas.scale};
    auto walk = [&](Scene* s) {
        if (!s) return;
        for (auto& root : s->roots())
            if (!root->destroyPending()) layoutTree(*root, areas.screen, areas, layout.elements);
    };
    // The persistent scene is walked second, so its elements are drawn over those of the active
    // scene.
    walk(rt.activeScene());
    walk(&rt.persistentScene());
    // Has to follow both walks, since frames are looked up in the finished element list.
    placeViewports(rt, layout);
}

void registerCanvasComponents() {
    static bool done = false;
    if (done) return;
    done = true;
    registerComponent<CanvasViewport>();
}

TextAnchor textAnchorOf(TextAlignment alignment) {
    switch (alignment) {
        case TextAlignment::UpperLeft:
            return TextAnchor::UpperLeft;
        case TextAlignment::UpperCenter:
            return TextAnchor::UpperCenter;
        case TextAlignment::UpperRight:
            return TextAnchor::UpperRight;
        case TextAlignment::MiddleLeft:
            return TextAnchor::MiddleLeft;
        case TextAlignment::MiddleCenter:
            return TextAnchor::MiddleCenter;
        case TextAlignment::MiddleRight:
            return TextAnchor::MiddleRight;
        case TextAlignment::LowerLeft:
            return TextAnchor::LowerLeft;
        case TextAlignment::LowerCenter:
            return TextAnchor::LowerCenter;
        case TextAlignment::LowerRight:
            return TextAnchor::LowerRight;
    }
    // Reached only by a value outside the enumeration. The switch has no default, so that a
    // compiler can warn when a new alignment is not handled.
    return TextAnchor::UpperLeft;
}

static void drawFocusFrame(const UiElement& e, float scale, DrawList2D& out) {
    // A bright frame just outside the control and a light wash over it.
    const float w = std::max(3.0f * scale, 2.0f), gap = std::max(2.0f * scale, 1.0f);
    const glm::vec2 lo = e.rect.min - glm::vec2(gap + w), hi = e.rect.max() + glm::vec2(gap + w);
    const glm::vec4 edge{1.0f, 0.86f, 0.45f, 1.0f};
    out.rect(plainRect(e.rect.min, e.rect.max(), {1.0f, 1.0f, 1.0f, 0.12f}));
    // The four bars overlap at the corners, which does not show because the edge colour is opaque.
    out.rect(plainRect(lo, {hi.x, lo.y + w}, edge));
    out.rect(plainRect({lo.x, hi.y - w}, hi, edge));
    out.rect(plainRect(lo, {lo.x + w, hi.y}, edge));
    out.rect(plainRect({hi.x - w, lo.y}, hi, edge));
}

// Draws an object's components in the order they were added to it, then moves to the next element.
// Images and text take their transparency from opacity(); sliders and touch controls are
// multiplied by the group's alpha here.
void drawCanvas(const CanvasLayout& layout, DrawList2D& out, const GameObject* focused) {
    for (auto& e : layout.elements) {
        GameObject& o = *e.object;
        const glm::vec2 lo = e.rect.min, hi = e.rect.max();
        const float groupAlpha = ControlGroup::groupAlpha(o);
        for (auto& c : o.components()) {
            if (auto* img = dynamic_cast<Image*>(c.get())) {
                if (!img->enabled()) continue;
                DrawRect r = plainRect(lo, hi, tint(img->color, img->opacity()));
                // This is a pointer to the path inside the sprite, not a copy, so the sprite must
                // outlive the use of that pointer.
                if (img->sprite) r.image = &img->sprite->file;
                if (img->fillEnabled) {
                    float f = img->fillAmount();
                    // The right edge and the texture's right coordinate shrink by the same
                    // fraction, so the picture is cropped and not squeezed. With an amount of
                    // 0.25, an image from x 100 to 300 ends at 150.
                    r.max.x = lo.x + (hi.x - lo.x) * f;
                    r.uv.z = f;
                }
                // A button that can not be used darkens the image on its own object and halves its
                // alpha; images on child objects are not touched by this.
                if (auto* b = o.getComponent<Button>(); b && !b->isInteractable())
                    r.color *= glm::vec4(0.78f, 0.78f, 0.78f, 0.5f);
                if (auto* d = o.getComponent<Dissolve>(); d && d->enabled()) r.dissolve = d->amount;
                // A fully dissolved image has nothing left to show and is not sent to the
                // renderer.
                if (r.dissolve < 1.0f) out.rect(r);
            } else if (auto* txt = dynamic_cast<Text*>(c.get())) {
                if (!txt->enabled() || txt->text.empty()) continue;
                DrawText t{lo,
                           hi,
                           txt->text,
                           float(txt->fontSize) * layout.scale,
                           textAnchorOf(txt->alignment),
                           tint(txt->color, txt->opacity())};
                out.text(t);
            } else if (auto* s = dynamic_cast<Slider*>(c.get())) {
                if (!s->enabled()) continue;
                float dim = s->isInteractable() ? 1.0f : 0.5f;
                float h = hi.y - lo.y, mid = (lo.y + hi.y) * 0.5f;
                // `track` and `knob` are measured from the middle line outwards. A slider 40
                // pixels high gets a track 20 pixels thick and a knob 48 across, which stands out
                // a little above and below the rectangle.
                float track = std::max(h * 0.25f, 2.0f);
                float x = lo.x + (hi.x - lo.x) * s->normalizedValue();
                out.rect(plainRect({lo.x, mid - track}, {hi.x, mid + track},
                                   {0.12f, 0.13f, 0.16f, 0.9f * groupAlpha}));
                // The filled part is drawn over the full track and ends at the knob's centre. It
                // dims with the knob when the slider can not be used, while the track behind keeps
                // its strength.
                out.rect(plainRect({lo.x, mid - track}, {x, mid + track},
                                   {0.95f, 0.72f, 0.25f, dim * groupAlpha}));
                float knob = std::max(h * 0.6f, 6.0f);
                out.rect(plainRect({x - knob, mid - knob}, {x + knob, mid + knob},
                                   {1, 1, 1, dim * groupAlpha}, DrawShape::Disc));
            } else if (auto* st = dynamic_cast<TouchStick*>(c.get())) {
                if (!st->enabled()) continue;
                out.rect(plainRect(lo, hi, {1, 1, 1, 0.35f * groupAlpha}, DrawShape::Ring));
                glm::vec2 centre = (lo + hi) * 0.5f, half = (hi - lo) * 0.5f;
                // The knob's offset is in halves of the rectangle: (1, 0) puts its centre on the
                // right edge, and (0, 0) in the middle.
                glm::vec2 k = centre + st->knob * half, kr = half * 0.4f;
                out.rect(plainRect(k - kr, k + kr, {1, 1, 1, 0.55f * groupAlpha}, DrawShape::Disc));
            } else if (auto* tb = dynamic_cast<TouchButton*>(c.get())) {
                if (!tb->enabled()) continue;
                out.rect(plainRect(lo, hi, {1, 1, 1, (tb->held ? 0.6f : 0.3f) * groupAlpha},
                                   DrawShape::Disc));
            }
        }
        // The frame goes in right after the object's own components, so its children and later
        // elements are drawn over it.
        if (&o == focused) drawFocusFrame(e, layout.scale, out);
    }
}

}  // namespace dusk
