// Layout data of a user-interface object: where its rectangle sits inside its parent's.
// State only; the drawing layer and hit testing read it.
#pragma once

#include <array>
#include <glm/vec2.hpp>

#include "engine/core/component.h"
#include "engine/core/fields.h"

namespace dusk {

struct UiRect {
    glm::vec2 min{0.0f};
    glm::vec2 size{0.0f};
    glm::vec2 max() const { return min + size; }
    bool contains(glm::vec2 p) const {
        return p.x >= min.x && p.y >= min.y && p.x <= min.x + size.x && p.y <= min.y + size.y;
    }
};

// What a layout's anchors are fractions of. A phone's screen has edges a thumb can not reach
// and, on the widest ones, cut-outs for the camera: what a player must read or press sits in
// the safe area, clear of both, while a backdrop or a dimming layer still covers the whole
// screen.
enum class LayoutArea {
    Parent,    // the parent's rectangle (the whole screen for a layout with none above it)
    SafeArea,  // the screen's safe area, whatever the parent
    Screen,    // the whole screen, whatever the parent
};
template <>
struct EnumNames<LayoutArea> {
    static constexpr std::array names{"Parent", "SafeArea", "Screen"};
};

// Anchors are fractions of the parent's rectangle (0,0 lower left, 1,1 upper right). The
// object's size is the anchors' span plus `sizeDelta`, so with both anchors at one point
// `sizeDelta` is simply the size. `anchoredPosition` moves the pivot away from the anchor
// point (the anchors' span interpolated by the pivot).
class RectLayout : public Component {
    DUSK_COMPONENT(RectLayout)
  public:
    glm::vec2 anchorMin{0.5f};
    glm::vec2 anchorMax{0.5f};
    glm::vec2 pivot{0.5f};
    glm::vec2 anchoredPosition{0.0f};
    glm::vec2 sizeDelta{100.0f};
    LayoutArea area = LayoutArea::Parent;

    UiRect rectIn(const UiRect& parent) const;

    void fields(FieldVisitor& v) override {
        v("anchorMin", anchorMin);
        v("anchorMax", anchorMax);
        v("pivot", pivot);
        v("anchoredPosition", anchoredPosition);
        v("sizeDelta", sizeDelta);
        v("area", area);
    }
};

}  // namespace dusk
