// The mark of the hit being delivered, kept in the target's context.
#include "engine/core/hit.h"

#include "engine/core/messages.h"

namespace dusk {

int sendHit(GameObject* target, float damage, HitSource source, const HitImpact& impact) {
    if (!target) return 0;
    Context& cx = target->context();
    // Saved and put back: a handler may deliver a hit of its own (a soldier that explodes).
    const HitSource before = cx.hitSource();
    const HitImpact impactBefore = cx.hitImpact();
    cx.setHitSource(source);
    cx.setHitImpact(impact);
    const int receivers = sendMessageUpwards(target, "Damage1", damage);
    cx.setHitSource(before);
    cx.setHitImpact(impactBefore);
    return receivers;
}

GameObject* messageReceiver(GameObject* target, std::string_view message) {
    for (GameObject* o = target; o; o = o->parent())
        for (const auto& c : o->components())
            if (c->isBehaviour() && static_cast<Behaviour&>(*c).messageTable().find(message))
                return o;
    return nullptr;
}

}  // namespace dusk
