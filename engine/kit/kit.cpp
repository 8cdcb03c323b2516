// Registration of the weapon kit's components.
#include "engine/kit/kit.h"

namespace dusk {

// Enters the kit's behaviour types, one call per type; a new behaviour needs its own line here,
// while helpers held by value, such as EffectPool, need none.
void registerKitComponents() {
    registerComponent<LookRotator>();
    registerComponent<CameraPitchRotator>();
    registerComponent<WeaponInventory>();
    registerComponent<RayFirer>();
    registerComponent<GrenadeThrower>();
    registerComponent<Grenade>();
    registerComponent<MeleeWeapon>();
    registerComponent<LadderVolume>();
    registerComponent<TwoHandedPistol>();
}

}  // namespace dusk
