// The effect pool.
#include "engine/kit/effect_pool.h"

#include "engine/core/context.h"
#include "engine/core/runtime.h"

namespace dusk {

// Lends out a ring of hidden copies: fill makes them, take walks next_ round the slots and shows
// one, and tick counts its time down and hides it. A copy can vanish while its slot remains, so
// take, tick and clear check each reference before using it.
void EffectPool::fill(const GameObject* original, int count) {
    slots_.clear();
    next_ = 0;
    if (!original) return;
    Runtime& rt = original->context().runtime();
    slots_.reserve(std::size_t(count > 0 ? count : 0));
    for (int i = 0; i < count; ++i) {
        GameObject* copy = rt.instantiate(*original);
        copy->setActive(false);
        slots_.push_back({copy, 0.0f});
    }
}

void EffectPool::clear() {
    for (Slot& s : slots_)
        if (GameObject* o = s.object.get()) o->context().runtime().destroy(o);
    slots_.clear();
    next_ = 0;
}

GameObject* EffectPool::take(float seconds) {
    // One lap at most: if every copy is gone the result is nullptr, and an empty pool never
    // reaches the modulo by zero.
    for (std::size_t tries = 0; tries < slots_.size(); ++tries) {
        Slot& s = slots_[next_];
        next_ = (next_ + 1) % slots_.size();
        GameObject* o = s.object.get();
        if (!o) continue;  // went with its scene; try the next
        // Hidden and shown again, so that particles and sounds on it start over.
        o->setActive(false);
        o->setActive(true);
        s.left = seconds;
        return o;
    }
    return nullptr;
}

void EffectPool::tick(float dt) {
    for (Slot& s : slots_) {
        // Skipping slots without time left means a copy is hidden once, when its time crosses
        // zero.
        if (s.left <= 0.0f) continue;
        s.left -= dt;
        if (s.left <= 0.0f)
            if (GameObject* o = s.object.get()) o->setActive(false);
    }
}

}  // namespace dusk
