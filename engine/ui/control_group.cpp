// Walking the control groups that govern an object.
#include "engine/ui/control_group.h"

#include <algorithm>
#include <cmath>

#include "engine/core/game_object.h"

namespace dusk {
namespace {

// Calls fn(group) for each enabled group governing `obj`, nearest first, until fn returns
// false or a group ignores its parents.
template <class Fn>
void forEachGoverningGroup(const GameObject& obj, Fn&& fn) {
    for (const GameObject* o = &obj; o; o = o->parent()) {
        bool stop = false;
        // Over the components themselves: a list of them per object would allocate, and
        // this runs for every drawn element every frame.
        for (const auto& c : o->components()) {
            auto* g = dynamic_cast<const ControlGroup*>(c.get());
            if (!g || !g->enabled()) continue;
            if (!fn(*g)) return;
            stop = stop || g->ignoreParentGroups;
        }
        if (stop) return;
    }
}

}  // namespace

float ControlGroup::alpha() const {
    return std::isnan(alpha_) ? 0.0f : std::clamp(alpha_, 0.0f, 1.0f);
}

void ControlGroup::setAlpha(float alpha) {
    alpha_ = alpha;
    alpha_ = this->alpha();
}

bool ControlGroup::groupsAllowInteraction(const GameObject& obj) {
    bool allowed = true;
    forEachGoverningGroup(obj, [&](const ControlGroup& g) { return allowed = g.interactable; });
    return allowed;
}

float ControlGroup::groupAlpha(const GameObject& obj) {
    float a = 1.0f;
    forEachGoverningGroup(obj, [&](const ControlGroup& g) {
        a *= g.alpha();
        return true;
    });
    return a;
}

bool ControlGroup::groupsBlockRaycasts(const GameObject& obj) {
    bool blocks = true;
    forEachGoverningGroup(obj, [&](const ControlGroup& g) { return blocks = g.blocksRaycasts; });
    return blocks;
}

}  // namespace dusk
