// Building interface objects in code (the overlays the engine makes for itself): an object
// with a rect layout under `parent`.
#pragma once

#include <glm/vec2.hpp>

#include "engine/core/context.h"
#include "engine/core/runtime.h"
#include "engine/ui/rect_layout.h"

namespace dusk {

inline GameObject* rectObject(GameObject* parent, const char* name, glm::vec2 anchorMin,
                              glm::vec2 anchorMax, glm::vec2 position, glm::vec2 size,
                              glm::vec2 pivot = glm::vec2(0.5f)) {
    GameObject* o = parent->context().runtime().createObject(name, parent);
    auto* r = o->addComponent<RectLayout>();
    r->anchorMin = anchorMin;
    r->anchorMax = anchorMax;
    r->pivot = pivot;
    r->anchoredPosition = position;
    r->sizeDelta = size;
    return o;
}

}  // namespace dusk
