// Layout data of a user-interface object: where its rectangle sits inside its parent's.
// State only; the drawing layer and hit testing read it.
#pragma once

#include <glm/vec2.hpp>

#include "engine/core/component.h"

namespace dusk {

struct UiRect {
    glm::vec2 min{0.0f};
    glm::vec2 size{0.0f};
    glm::vec2 max() const { return min + size; }
    bool contains(glm::vec2 p) const {
        return p.x >= min.x && p.y >= min.y && p.x <= min.x + size.x && p.y <= min.y + size.y;
    }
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

    UiRect rectIn(const UiRect& parent) const;

    void fields(FieldVisitor& v) override {
        v("anchorMin", anchorMin);
        v("anchorMax", anchorMax);
        v("pivot", pivot);
        v("anchoredPosition", anchoredPosition);
        v("sizeDelta", sizeDelta);
    }
};

}  // namespace dusk
