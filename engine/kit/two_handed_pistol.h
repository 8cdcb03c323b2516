// The two-handed pistol firearm: a pistol in each hand, firing in turn from the right and
// the left muzzle through the player's ray-cast firer. Its damage and magazine are handed in
// by the body that carries it (the game's table of guns) when the object is made, the
// magazine starting full; so is the player's field of view. It handles like the kit's other
// guns, through the same steps of a gun's frame (firearm_parts.h): aim, lowered while
// running, reload with the rounds left in the magazine dropped, the empty click, and the
// hand-over to the grenade thrower and the melee weapon.
#pragma once

#include <cstdint>
#include <glm/vec3.hpp>
#include <string>

#include "engine/animation/clip_player.h"
#include "engine/audio/audio.h"
#include "engine/core/component.h"
#include "engine/core/sequence.h"
#include "engine/kit/firearm_parts.h"
#include "engine/kit/ray_firer.h"
#include "engine/kit/weapon_inventory.h"
#include "engine/render/render_components.h"

namespace dusk {

class CameraPitchRotator;

class TwoHandedPistol : public Behaviour {
    DUSK_BEHAVIOUR(TwoHandedPistol)
  public:
    // --- handling ---
    glm::vec3 normalposition{0.0f}, aimposition{0.0f}, retractPos{0.0f, -0.4f, 0.0f},
        runposition{0.0f};
    float runXrotation = 20.0f, runYrotation = 0.0f;
    float aimFOV = 45.0f, normalFOV = 65.0f, weaponnormalFOV = 32.0f, weaponaimFOV = 20.0f;
    float speed = 1.0f;
    float spreadNormal = 0.08f, spreadAim = 0.02f;
    float force = 300.0f, range = 80.0f, recoilFactor = 1.0f;
    float damage = 10.0f;
    std::int32_t ammo = 160, currentammo = 20, clipSize = 20;
    std::string fireAnim = "fire", reloadAnim = "reload", readyAnim = "ready", hideAnim = "hide";
    float fireAnimSpeed = 1.0f;
    Ref<AudioSource> myAudioSource, fireAudioSource;
    AssetRef<AudioClip> emptySound, fireSound, readySound, reloadSound;
    Ref<GameObject> muzzle, secondMuzzle, muzzlesmoke, shell, shellPos, clipShell;
    Ref<Camera> weaponcamera;
    Ref<GameObject> recoilCamera, rayfirer, player, grenadethrower, meleeweapon, voices;

    // --- run time ---
    bool canaim = true, canfire = true, canreload = true, retract = false, isreloading = false;
    bool rightHand = true;  // the hand that fires next
    bool Ammocall = true;   // the night's low-ammunition call may play
    std::int32_t shotsFired = 0;

    void onstart();
    void doNormal() { onstart(); }
    void doRetract();
    void pickAmmo(std::int32_t inventoryAmmo) { ammo = inventoryAmmo; }
    void fire();
    void reload();
    Sequence ammovoice();       // arms the low-ammunition call again after 8 s
    void playVoice(int index);  // child `index` of the voice set

    void awake() override;
    void start() override;
    void update() override;
    void onDestroy() override { shells_.clear(); }
    void onDisable() override;
    void declareMessages(MessageTable& t) override;
    void fields(FieldVisitor& v) override;
    void validate(std::vector<std::string>& problems) const override;

  private:
    ReloadTimer reload_;
    bool nightRules() const;

    Ref<RayFirer> firer_;
    Ref<WeaponInventory> inventory_;
    Ref<CameraPitchRotator> pitch_;
    Ref<ClipPlayer> clips_;
    Ref<Camera> mainCamera_;
    glm::vec3 wantedRotation_{0.0f};
    float nextField_ = 0.0f, weaponNextField_ = 0.0f;
    float recoil_ = 3.0f;
    MuzzleFlash flash_;
    ShellEjector shells_;
};

}  // namespace dusk
