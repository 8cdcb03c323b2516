// Rectangle of a layout inside its parent's rectangle.
#include "engine/ui/rect_layout.h"

namespace dusk {

UiRect RectLayout::rectIn(const UiRect& parent) const {
    glm::vec2 lo = parent.min + parent.size * anchorMin;
    glm::vec2 hi = parent.min + parent.size * anchorMax;
    glm::vec2 size = (hi - lo) + sizeDelta;
    glm::vec2 pivotAt = lo + (hi - lo) * pivot + anchoredPosition;
    return UiRect{pivotAt - size * pivot, size};
}

}  // namespace dusk
