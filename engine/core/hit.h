// Who a hit belongs to. The player's bullets and melee strikes are marked as the player's,
// so that a soldier's damage routine can count the player's kills; explosions and the
// soldiers' own bullets are unmarked. The mark is held by the runtime's context (one per
// runtime, no process global) and readable only while the firer delivers its "Damage1"
// message, from inside the receiving handler.
#pragma once

#include <string_view>

#include "engine/core/context.h"
#include "engine/core/game_object.h"

namespace dusk {

// Whether the "Damage1" being delivered now in `cx`'s runtime is the player's.
inline bool hitIsPlayers(const Context& cx) {
    return cx.hitSource() == HitSource::Player;
}

// Sends "Damage1" with `damage` to `target` and each of its parents (a hit box passes it on
// to its soldier), marked as `source` and `impact` in the target's context. Returns the
// number of receivers.
int sendHit(GameObject* target, float damage, HitSource source, const HitImpact& impact = {});

// The first of `target` and its parents with a behaviour that answers `message`, or nullptr.
GameObject* messageReceiver(GameObject* target, std::string_view message);

}  // namespace dusk
