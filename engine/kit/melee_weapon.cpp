// The melee weapon.
#include "engine/kit/melee_weapon.h"

#include "engine/animation/clip_player.h"
#include "engine/core/context.h"
#include "engine/core/hit.h"
#include "engine/core/runtime.h"
#include "engine/kit/weapon_inventory.h"
#include "engine/physics/physics.h"

namespace dusk {

// The blow is one ray cast forward after a delay from the start of the clip, so it tests where the
// origin points at that moment. Misses count as strikes too, but a hit needs something that takes
// the damage.
void MeleeWeapon::melee() {
    if (ClipPlayer* clips = object().getComponent<ClipPlayer>()) clips->play();
    startSequence(swing());
}

Sequence MeleeWeapon::swing() {
    co_await waitSeconds(strikeSeconds);
    strike();
}

bool MeleeWeapon::strike() {
    ++strikes;
    const GameObject& from = origin ? *origin : object();
    const glm::vec3 dir = from.forward();
    auto hit = Physics(context()).raycast(from.position(), dir, reach,
                                          LayerMask(std::uint32_t(layerMask)));
    if (!hit) return false;
    // Force over one physics step, as an impulse: 500 at a 0.02 s step gives 10.
    const glm::vec3 push = dir * force * context().time().fixedDeltaTime;
    if (Rigidbody* b = hit->rigidbody())
        b->addForceAtPosition(push, hit->point, ForceMode::Impulse);
    // With no receiver, as on a plain wall, the push stands but no hit or marker follows.
    if (sendHit(&hit->object(), damage, HitSource::Player,
                {HitImpact::Kind::Point, hit->point, push}) == 0)
        return false;
    ++hits;
    if (WeaponInventory* inv = inventory.get()) inv->showHitMarker();
    return true;
}

}  // namespace dusk
