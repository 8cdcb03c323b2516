// Pieces every first-person firearm of the kit uses: the muzzle flash on a short timer, the
// ejected cases (pooled, each pushed out one frame after it appears), what a firearm needs
// of the body that carries it (running, ladder climbing during a reload), and the magazine
// and trigger step that ends each gun's frame.
#pragma once

#include <algorithm>
#include <cmath>
#include <glm/vec3.hpp>

#include "engine/audio/audio.h"
#include "engine/core/fields.h"
#include "engine/core/game_object.h"
#include "engine/input/input.h"
#include "engine/kit/effect_pool.h"
#include "engine/kit/weapon_inventory.h"
#include "engine/render/render_components.h"

namespace dusk {

class CameraPitchRotator;
class Random;

// Whether control `name` is held, or its axis (a gamepad trigger) is past 0.1.
bool pressedOrAxis(const Input* input, const char* name);

// A gun's sound fields, as every gun's scene data names them.
template <class Gun>
void gunSoundFields(FieldVisitor& v, Gun& gun) {
    v("myAudioSource", gun.myAudioSource);
    v("fireAudioSource", gun.fireAudioSource);
    v("emptySound", gun.emptySound);
    v("fireSound", gun.fireSound);
    v("readySound", gun.readySound);
    v("reloadSound", gun.reloadSound);
}

// The first steps of a gun's frame: a reload on request ("Reload" with rounds left and room
// in the magazine), both cameras' fields of view eased towards their targets, and the
// magazine count on the HUD. `Gun` has currentammo, clipSize, ammo and reload().
template <class Gun>
void reloadAndViews(Gun& gun, const Input* input, WeaponInventory* inv, Camera* main, float mainFov,
                    Camera* weapon, float weaponFov, float dt);

// Whether "ThrowGrenade" throws now: held, the arms not animating, a grenade left, the gun
// free to fire and more than a second since the last throw, whose time `now` then becomes.
bool grenadeThrowDue(const Input* input, bool animating, WeaponInventory* inv, bool canfire,
                     double now);

// A shot's kick: the arms pushed back a little at random, the camera pitched up by
// `recoil` (this frame's share).
void kickBack(GameObject& arms, CameraPitchRotator* pitch, float recoil, Random& random, float dt);

// The last steps of a gun's frame. With an empty magazine and no rounds left the gun can
// neither fire nor reload, and "Fire1" clicks when the gun's source is quiet; with rounds
// left it reloads. Then, free to fire and not reloading, the crosshair shows unless the
// sights are up (`aiming`) and "Fire1" fires; else the crosshair hides. `Gun` has the
// kit's gun fields (currentammo, ammo, canfire, canreload, isreloading, myAudioSource,
// emptySound) and reload() and fire().
template <class Gun>
void magazineAndTrigger(Gun& gun, const Input* input, WeaponInventory* inv, bool aiming) {
    if (gun.currentammo <= 0) {
        if (gun.ammo <= 0) {
            gun.canfire = gun.canreload = false;
            AudioSource* s = gun.myAudioSource.get();
            if (pressedOrAxis(input, "Fire1") && s && !s->isPlaying() && gun.emptySound)
                s->playOneShot(gun.emptySound);
        } else {
            gun.canreload = true;
            gun.reload();
        }
    }
    if (!gun.isreloading && gun.canfire) {
        if (inv) inv->showCrosshair(!aiming);
        if (pressedOrAxis(input, "Fire1")) gun.fire();
    } else if (inv) {
        inv->showCrosshair(false);
    }
}

template <class Gun>
void reloadAndViews(Gun& gun, const Input* input, WeaponInventory* inv, Camera* main, float mainFov,
                    Camera* weapon, float weaponFov, float dt) {
    if (input && input->held("Reload") && gun.currentammo != gun.clipSize && gun.ammo > 0)
        gun.reload();
    const float k = std::clamp(2.0f * dt, 0.0f, 1.0f);
    if (main) main->fieldOfView = std::lerp(main->fieldOfView, mainFov, k);
    if (weapon) weapon->fieldOfView = std::lerp(weapon->fieldOfView, weaponFov, k);
    if (inv) inv->magazineCount = gun.currentammo;
}

// What a firearm asks of the player's body (the game's player controller).
class FirearmCarrier {
  public:
    virtual ~FirearmCarrier() = default;
    virtual bool carrierRunning() const = 0;
    // False for the length of a reload: no ladder climbing with the hands busy.
    virtual void setClimbAllowed(bool allowed) = 0;
};

// The carrier on `player`, or nullptr.
FirearmCarrier* firearmCarrier(GameObject* player);

// Moves `from` towards `to` by at most `maxStep`.
glm::vec3 moveTowards(glm::vec3 from, glm::vec3 to, float maxStep);

class MuzzleFlash {
  public:
    // Shows `flash` turned at random about its forward for 0.05 s, and puffs `smoke` (a
    // particle system) once. Either may be missing.
    void fire(GameObject* flash, GameObject* smoke, Random& random);
    // Hides the flash whose time ran out; call once per frame.
    void tick(float dt);

  private:
    Ref<GameObject> flash_;
    float left_ = 0.0f;
};

// Cases lie where they fell for a few seconds, then go back to the pool: a case is a
// simulated body, and a floor strewn with them would cost every physics step.
class ShellEjector {
  public:
    static constexpr float kShellSeconds = 3.0f;
    // Makes the pool of cases from `shell` (once).
    void fill(const GameObject* shell, int count = 8);
    void clear() { pool_.clear(); }
    // A case appears at `at` after `delay` seconds.
    void eject(float delay);
    // Makes the cases that are due at `at` and pushes those made last frame: force
    // (60, 70, 0) and torque (500, 20, 800) in their own axes, turned like `arms` and a
    // random half turn about the vertical.
    void tick(float dt, const GameObject* at, const GameObject& arms, Random& random);

  private:
    static constexpr int kPending = 8;
    EffectPool pool_;
    float due_[kPending] = {-1, -1, -1, -1, -1, -1, -1, -1};
    Ref<GameObject> push_[kPending];
};

}  // namespace dusk
