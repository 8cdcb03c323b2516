// One first-person firearm of the player: damage and magazine from the upgrade levels,
// firing through the kit's ray-cast firer, recoil, aiming down the sights with a field of
// view zoom, the gun lowered while running, reloads, cases, the muzzle flash, and the hand
// over to the grenade thrower and the melee weapon. It sits on a gun's arms object; the
// weapon inventory draws it ("doNormal") and puts it away ("doRetract").
#pragma once

#include <cstdint>
#include <glm/vec3.hpp>
#include <string>
#include <vector>

#include "engine/animation/clip_player.h"
#include "engine/audio/audio.h"
#include "engine/core/component.h"
#include "engine/core/sequence.h"
#include "engine/kit/firearm_parts.h"
#include "engine/kit/kit.h"
#include "engine/render/render_components.h"

namespace duskline {

class playercontroller;

class genericShooter : public dusk::Behaviour {
    DUSK_BEHAVIOUR(genericShooter)
  public:
    glm::vec3 normalposition{0.0f};
    glm::vec3 aimposition{0.0f};
    glm::vec3 retractPos{0.0f, -0.4f, 0.0f};
    float aimFOV = 45.0f;
    float normalFOV = 65.0f;
    float weaponnormalFOV = 32.0f;
    float weaponaimFOV = 20.0f;
    float speed = 1.0f;
    dusk::Ref<dusk::AudioSource> myAudioSource;
    dusk::Ref<dusk::AudioSource> fireAudioSource;
    dusk::AssetRef<dusk::AudioClip> emptySound, fireSound, readySound, reloadSound;
    bool Ammocall = true;
    std::int32_t projectilecount = 1;
    float inaccuracy = 0.02f;
    float spreadNormal = 0.08f;
    float spreadAim = 0.02f;
    float force = 500.0f;
    float damage = 100.0f;
    float range = 100.0f;
    float recoil = 3.0f;
    float recoilFactor = 1.0f;  // this gun's kick, times the camera kick of a shot
    std::string fireAnim = "fire";
    float fireAnimSpeed = 1.1f;
    std::string reloadAnim = "reload", readyAnim = "ready", hideAnim = "hide";
    dusk::Ref<dusk::GameObject> shell;
    dusk::Ref<dusk::GameObject> shellPos;
    float shellejectdelay = 0.0f;
    std::int32_t ammo = 200;
    std::int32_t currentammo = 20;
    std::int32_t clipSize = 20;
    dusk::Ref<dusk::GameObject> muzzle;
    dusk::Ref<dusk::GameObject> muzzlesmoke;
    dusk::Ref<dusk::GameObject> clipShell;
    dusk::Ref<dusk::Camera> weaponcamera;
    dusk::Ref<dusk::GameObject> recoilCamera;
    float runXrotation = 20.0f;
    float runYrotation = 0.0f;
    glm::vec3 runposition{0.0f};
    float nextField = 0.0f;
    float weaponnextfield = 0.0f;
    glm::vec3 wantedrotation{0.0f};
    bool canaim = true;
    bool canfire = true;
    bool canreload = true;
    bool retract = false;
    bool isreloading = false;
    dusk::Ref<dusk::GameObject> grenadethrower;
    dusk::Ref<dusk::GameObject> meleeweapon;
    dusk::Ref<dusk::GameObject> rayfirer;
    dusk::Ref<dusk::GameObject> player;
    dusk::Ref<dusk::GameObject> voices;
    dusk::Ref<dusk::RayFirer> weaponfirer;
    dusk::Ref<playercontroller> playercontrol;
    dusk::Ref<dusk::WeaponInventory> inventory;
    dusk::Ref<dusk::CameraPitchRotator> cameracontroller;
    dusk::Ref<dusk::ClipPlayer> myanimation;

    // --- operations ---
    void onstart();
    void doNormal() { onstart(); }
    void doRetract();
    void pickAmmo(std::int32_t inventoryAmmo) { ammo = inventoryAmmo; }
    void fire();
    void reload();
    // The reload's two halves and the magazine's absence, timed in scaled time by the gun's
    // own frame rather than as timed sequences: a reload allocates nothing.
    void setreload(float waitTime);
    void deactivateShell(float waitTime);
    void ejectshell(float waitTime);
    void flashthemuzzle();
    dusk::Sequence ammovoice();
    void playVoice(int index);  // child `index` of the voice set

    // Rounds fired since the gun was made (tests and the log).
    std::int32_t shotsFired = 0;

    void awake() override;
    void start() override;
    void update() override;
    void onDestroy() override;
    void onDisable() override;
    void declareMessages(dusk::MessageTable& t) override;
    void fields(dusk::FieldVisitor& v) override;
    void validate(std::vector<std::string>& problems) const override;

  private:
    float clipLength(const std::string& name) const;

    void tickReload(float dt);
    void finishReload();

    dusk::ReloadTimer reload_;
    double shellHidden_ = -1.0;  // seconds the magazine stays hidden; < 0: shown
    dusk::Ref<dusk::Camera> mainCamera_;
    dusk::MuzzleFlash flash_;
    dusk::ShellEjector shells_;
};

}  // namespace duskline
