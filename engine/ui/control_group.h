// Control groups: opacity, interactivity and pointer blocking for a whole subtree of the
// user interface (a pause panel, a menu page). An object is governed by the enabled groups on
// it and on its parents, up to and including the first that ignores its parent groups.
#pragma once

#include "engine/core/component.h"

namespace dusk {

class ControlGroup : public Behaviour {
    DUSK_BEHAVIOUR(ControlGroup)
  public:
    bool interactable = true;
    bool blocksRaycasts = true;  // false: pointers pass through to what lies behind
    bool ignoreParentGroups = false;

    float alpha() const;  // 0..1
    void setAlpha(float alpha);

    // Whether the groups governing `obj` let its controls be used.
    static bool groupsAllowInteraction(const GameObject& obj);
    // Product of the governing groups' alpha.
    static float groupAlpha(const GameObject& obj);
    // Whether pointers can hit `obj` (no governing group lets them through).
    static bool groupsBlockRaycasts(const GameObject& obj);

    void fields(FieldVisitor& v) override {
        v("alpha", alpha_);
        v("interactable", interactable);
        v("blocksRaycasts", blocksRaycasts);
        v("ignoreParentGroups", ignoreParentGroups);
    }

  private:
    float alpha_ = 1.0f;
};

}  // namespace dusk
