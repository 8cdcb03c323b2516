// Pieces every first-person firearm of the kit uses: the muzzle flash on a short timer, the
// ejected cases (pooled, each pushed out one frame after it appears), what a firearm needs
// of the body that carries it (running, ladder climbing during a reload), and the magazine
// and trigger step that ends each gun's frame.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>
#include <optional>

#include "engine/animation/clip_player.h"
#include "engine/audio/audio.h"
#include "engine/core/fields.h"
#include "engine/core/game_object.h"
#include "engine/core/sequence.h"
#include "engine/input/input.h"
#include "engine/kit/effect_pool.h"
#include "engine/kit/weapon_inventory.h"
#include "engine/render/render_components.h"

namespace dusk {

class CameraPitchRotator;
class Random;

// What a firearm asks of the player's body (the game's player controller).
class FirearmCarrier {
  public:
    virtual ~FirearmCarrier() = default;
    virtual bool carrierRunning() const = 0;
    // False for the length of a reload: no ladder climbing with the hands busy.
    virtual void setClimbAllowed(bool allowed) = 0;

    // The damage and magazine the gun on `arms` brings from the player's upgrades, when the
    // game knows that gun: the kit keeps no table of guns, the game hands its figures in.
    struct Figures {
        float damage;
        std::int32_t clipSize;
    };
    virtual std::optional<Figures> upgradedFigures(const GameObject& arms) const = 0;
    // The player's own field of view for the main camera (a setting), when set.
    virtual std::optional<float> fieldOfView() const = 0;
    // Whether the story night's rules hold where the body is: its guns call out low
    // ammunition and keep quiet as they reload.
    virtual bool nightRules() const = 0;
};

// The carrier on `player`, or nullptr.
FirearmCarrier* firearmCarrier(GameObject* player);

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

// Plays `clip` once on `source`, when both are there.
void playOnce(AudioSource* source, const AssetRef<AudioClip>& clip);

// A gun's ready step as it is drawn: its sounds stopped, its reserve handed to the player's
// inventory the first time (kept in `inventory`), the crosshair hidden and the arms' clips
// stopped. Unless a reload is still under way it then shows the magazine, plays the ready
// sound and clip, and leaves the gun free to aim and fire with the crosshair shown.
template <class Gun>
void readyStep(Gun& gun, Ref<WeaponInventory>& inventory, ClipPlayer* clips) {
    for (AudioSource* s : {gun.myAudioSource.get(), gun.fireAudioSource.get()})
        if (s) s->stop();
    if (!inventory) {
        if (GameObject* p = gun.player.get()) inventory = p->getComponent<WeaponInventory>();
        if (WeaponInventory* inv = inventory.get()) inv->addReserve(gun.ammo);
    }
    WeaponInventory* inv = inventory.get();
    if (inv) inv->showCrosshair(false);
    if (clips) clips->stop();
    if (gun.isreloading) return;
    if (GameObject* c = gun.clipShell.get()) c->setActive(true);
    playOnce(gun.myAudioSource.get(), gun.readySound);
    if (clips) clips->play(gun.readyAnim);
    gun.canaim = gun.canfire = true;
    if (inv) inv->showCrosshair(true);
}

// A reload timed by the gun's own frame, so that a reload allocates nothing: the magazine
// refills halfway through, and the gun is free again at the end.
class ReloadTimer {
  public:
    void start(float length) {
        length_ = length;
        elapsed_ = 0.0;
        half_ = 1;
    }
    void stop() { half_ = 0; }
    bool running() const { return half_ != 0; }
    // Advances by `dt` scaled seconds: `refill()` at the half, `finish()` at the end (both in
    // one frame when the reload is that short).
    template <class Refill, class Finish>
    void tick(float dt, Refill&& refill, Finish&& finish) {
        if (half_ == 0) return;
        elapsed_ += dt;
        if (half_ == 1 && elapsed_ + kSlack >= length_ * 0.5) {
            half_ = 2;
            refill();
        }
        if (half_ == 2 && elapsed_ + kSlack >= length_) {
            half_ = 0;
            finish();
        }
    }

  private:
    static constexpr double kSlack = 1e-6;  // the steps are floats summed up
    float length_ = 0.0f;
    double elapsed_ = 0.0;  // scaled seconds since it began
    int half_ = 0;          // 0: none; 1: before the refill; 2: after it
};

// A reload's hold on the gun and its carrier (`held`), or its release: while it lasts the gun
// cannot aim, the inventory cannot switch guns and the body cannot climb (hands busy).
template <class Gun>
void holdForReload(Gun& gun, WeaponInventory* inv, FirearmCarrier* body, bool held) {
    gun.isreloading = held;
    gun.canaim = !held;
    if (inv) inv->switchAllowed = !held;
    if (body) body->setClimbAllowed(!held);
}

// The reload's midpoint: the magazine filled from the reserve, as far as it goes. Rounds
// left in the old magazine are dropped with it, not put back into the reserve.
template <class Gun>
void refillMagazine(Gun& gun, WeaponInventory* inv) {
    const std::int32_t n = std::min(gun.clipSize, gun.ammo);
    gun.currentammo = n;
    gun.ammo -= n;
    if (inv) inv->setReserve(gun.ammo);
}

// What every gun answers: "doNormal" (drawn: its ready step), "doRetract" (being put away)
// and "pickAmmo" (the inventory's reserve after a pick-up).
template <class Gun>
void gunMessages(MessageTable& t, Gun*) {
    t.on("doNormal", &Gun::doNormal);
    t.on("doRetract", &Gun::doRetract);
    t.on("pickAmmo", &Gun::pickAmmo);
}

// An upgraded figure of a gun (damage, magazine size): level x step + base in 64 bits, kept
// to 0 .. 2^24 (a damaged store may hold any level).
std::int32_t upgradedStat(std::int32_t level, std::int32_t step, std::int32_t base);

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

// What a gun's pose step writes besides the arms: the rotation they turn to (degrees), the
// fields of view both cameras ease towards, and a shot's kick.
struct GunView {
    glm::vec3& rotation;
    float& mainFov;
    float& weaponFov;
    float& recoil;
};

// Moves `from` towards `to` by at most `maxStep`.
glm::vec3 moveTowards(glm::vec3 from, glm::vec3 to, float maxStep);

// The pose step of a gun's frame, `step` being its speed times the frame's time. Put away
// (`retract`): no aiming or firing, the arms to retractPos at twice the step. Carried
// running: no firing, the arms to runposition, turned by the run rotation. Else free to fire,
// aimed while `aimHeld` and aiming is allowed (kick 1), at the hip otherwise (kick 3); only
// this pose picks a spread, which it returns. Then the arms turn towards their rotation.
template <class Gun>
std::optional<float> poseArms(Gun& gun, GameObject& arms, bool running, bool aimHeld, float step,
                              GunView view) {
    std::optional<float> spread;
    glm::vec3 target;
    float maxStep = step;
    view.mainFov = gun.normalFOV;
    view.weaponFov = gun.weaponnormalFOV;
    if (gun.retract) {
        gun.canaim = gun.canfire = false;
        target = gun.retractPos;
        maxStep = 2.0f * step;
    } else if (running) {
        gun.canfire = false;
        target = gun.runposition;
        view.rotation = glm::vec3(gun.runXrotation, gun.runYrotation, 0.0f);
    } else {
        gun.canfire = true;
        view.rotation = glm::vec3(0.0f);
        const bool aiming = aimHeld && gun.canaim;
        spread = aiming ? gun.spreadAim : gun.spreadNormal;
        target = aiming ? gun.aimposition : gun.normalposition;
        if (aiming) {
            view.mainFov = gun.aimFOV;
            view.weaponFov = gun.weaponaimFOV;
        }
        view.recoil = aiming ? 1.0f : 3.0f;
    }
    arms.localPosition = moveTowards(arms.localPosition, target, maxStep);
    arms.localRotation = glm::slerp(arms.localRotation, glm::quat(glm::radians(view.rotation)),
                                    std::clamp(3.0f * step, 0.0f, 1.0f));
    return spread;
}

// The gun hands over to other arms (the grenade's, the knife's), sent `message`, for the
// length of their default clip: put away meanwhile, and the other arms hidden at the end.
// The flags are the gun's own and must outlive the sequence, as the gun does.
Sequence handOverSteps(bool& retract, bool& canfire, bool& canaim, Ref<GameObject> arms,
                       const char* message);

// The coroutine itself is out of line: clang's coverage instrumentation (the sanitizer
// and fuzz builds) cannot compile a coroutine instantiated from a header template.
template <class Gun>
Sequence handOver(Gun& gun, Ref<GameObject> arms, const char* message) {
    return handOverSteps(gun.retract, gun.canfire, gun.canaim, arms, message);
}

// The end of a hand-over cut short (the gun hidden meanwhile stops its sequences): the gun
// free again and both other arms hidden.
template <class Gun>
void cutHandOver(Gun& gun) {
    if (!gun.retract) return;
    gun.retract = false;
    gun.canaim = gun.canfire = true;
    for (GameObject* arms : {gun.grenadethrower.get(), gun.meleeweapon.get()})
        if (arms) arms->setActive(false);
}

// The middle of every gun's frame, in its fixed order: a reload on request and both views
// (reloadAndViews), a grenade throw (`onThrow` plays its voice), a melee strike unless the
// melee arms are out already, then the pose (poseArms), whose spread it returns. `animating`
// is whether the arms played a clip as the frame began.
template <class Gun, class OnThrow>
std::optional<float> sharedGunSteps(Gun& gun, const Input* input, WeaponInventory* inv,
                                    bool animating, bool running, Camera* main, Camera* weapon,
                                    GunView view, double now, float dt, OnThrow&& onThrow) {
    reloadAndViews(gun, input, inv, main, view.mainFov, weapon, view.weaponFov, dt);
    if (grenadeThrowDue(input, animating, inv, gun.canfire, now)) {
        onThrow();
        gun.startSequence(handOver(gun, gun.grenadethrower, "throwstuff"));
    }
    if (input && input->held("Melee") && !animating && gun.canfire)
        if (GameObject* m = gun.meleeweapon.get(); !m || !m->activeSelf())
            gun.startSequence(handOver(gun, gun.meleeweapon, "melee"));
    return poseArms(gun, gun.object(), running, pressedOrAxis(input, "Aim"), gun.speed * dt, view);
}

// The reload call as a reload starts: voice 1 at even odds, except under the night's rules
// (then no draw is made). `Gun` has playVoice(int).
template <class Gun, class Draws>
void reloadCall(Gun& gun, bool night, Draws& random) {
    if (!night && random.range(1, 3) == 1) gun.playVoice(1);
}

// The last step of a gun's frame under the night's rules: with fewer than 40 rounds in
// reserve and the call armed, voice 11 plays and ammovoice() arms it again (8 s later).
template <class Gun>
void lowAmmunitionCall(Gun& gun, bool night) {
    if (gun.ammo >= 40 || !gun.Ammocall || !night) return;
    gun.Ammocall = false;
    gun.playVoice(11);
    gun.startSequence(gun.ammovoice());
}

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
