// The mark of the hit being delivered.
#include "engine/kit/hit.h"

namespace dusk {
namespace {
HitSource gCurrent = HitSource::Unmarked;
}

HitSource currentHitSource() {
    return gCurrent;
}

int sendHit(GameObject* target, float damage, HitSource source) {
    // Saved and put back: a handler may deliver a hit of its own (a soldier that explodes).
    const HitSource before = gCurrent;
    gCurrent = source;
    const int receivers = sendMessageUpwards(target, "Damage1", damage);
    gCurrent = before;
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
