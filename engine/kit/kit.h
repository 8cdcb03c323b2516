// The first-person weapon kit: look and camera pitch, the weapon inventory, the ray-cast
// firer, grenades, the melee weapon, ladders and the two-handed pistol firearm.
#pragma once

#include "engine/core/hit.h"
#include "engine/kit/camera_pitch_rotator.h"
#include "engine/kit/effect_pool.h"
#include "engine/kit/firearm_parts.h"
#include "engine/kit/grenade.h"
#include "engine/kit/ladder_volume.h"
#include "engine/kit/look_rotator.h"
#include "engine/kit/melee_weapon.h"
#include "engine/kit/ray_firer.h"
#include "engine/kit/two_handed_pistol.h"
#include "engine/kit/weapon_inventory.h"

namespace dusk {

// Registers the components for scene files; call once at start-up (again is harmless).
void registerKitComponents();

}  // namespace dusk
