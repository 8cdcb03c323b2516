// The first-person body of the player: walking, running, crouching, jumping and ladder
// climbing on the capsule mover; the camera at standing or crouching height; the arms' and
// head's animation parameters and the movement sounds; damage, health and pain on the HUD;
// the pick-ups and hunger of the story scene; and the death sequence that hands control
// back to the level. It sits on the player object, a child of the player rig's root.
#pragma once

#include <cstdint>
#include <glm/vec3.hpp>
#include <optional>
#include <string>
#include <vector>

#include "engine/animation/animator.h"
#include "engine/audio/audio.h"
#include "engine/core/component.h"
#include "engine/core/sequence.h"
#include "engine/kit/firearm_parts.h"
#include "engine/kit/kit.h"
#include "engine/physics/physics.h"
#include "engine/ui/graphic.h"

namespace duskline {

using ObjectRef = dusk::Ref<dusk::GameObject>;

class playercontroller : public dusk::Behaviour,
                         public dusk::LadderClimber,
                         public dusk::FirearmCarrier {
    DUSK_BEHAVIOUR(playercontroller)
  public:
    ObjectRef spawning;  // object with the scene's player spawner (answers "another")
    ObjectRef CF2;       // root of this player's touch rig
    bool once = true;
    bool respondstoInput = true;
    ObjectRef mycamera;
    ObjectRef reference;
    float jumpHeight = 2.0f;
    float jumpinterval = 1.5f;
    float nextjump = 1.2f;
    float maxhitpoints = 100.0f;
    float hitpoints = 100.0f;
    dusk::Ref<dusk::Image> Hunger;
    std::int32_t Hunger_time = 0;
    dusk::Ref<dusk::Image> healthtext;
    std::vector<dusk::AssetRef<dusk::AudioClip>> hurtsounds;
    dusk::Ref<dusk::Image> painflashtexture;
    ObjectRef recoilCamera;
    float gravity = 20.0f;
    float speed = 0.0f;
    float normalspeed = 4.0f;
    float runspeed = 8.0f;
    float crouchspeed = 1.0f;
    float crouchHeight = 1.0f;
    bool crouching = false;
    float normalHeight = 2.0f;
    float camerahighposition = 1.75f;
    float cameralowposition = 0.9f;
    float cameranewpositionY = 0.0f;
    glm::vec3 cameranewposition{0.0f};
    float cameranextposition = 0.0f;
    float dampTime = 2.0f;
    glm::vec3 forward{0.0f, 0.0f, 1.0f};
    glm::vec3 moveDirection{0.0f};
    glm::vec3 right{1.0f, 0.0f, 0.0f};
    glm::vec3 localvelocity{0.0f};
    bool climbladder = false;
    glm::vec3 ladderposition{0.0f};
    glm::vec3 ladderforward{0.0f, 0.0f, 1.0f};
    glm::vec3 climbdirection{0.0f, 1.0f, 0.0f};
    float climbspeed = 2.0f;
    bool canclimb = true;
    glm::vec3 addVector{0.0f};
    bool running = false;
    bool canrun = true;
    dusk::Ref<dusk::AudioSource> myAudioSource;
    dusk::Ref<dusk::AudioSource> myAudioSource2;
    dusk::AssetRef<dusk::AudioClip> walkloop, runloop, crouchloop, climbloop;
    dusk::AssetRef<dusk::AudioClip> jumpclip, landclip, pickup;
    ObjectRef voices;
    glm::vec3 targetDirection{0.0f};
    bool canrun2 = true;
    glm::vec3 targetVelocity{0.0f};
    float falldamage = 0.0f;
    float airTime = 0.0f;
    float falltreshold = 2.0f;
    bool prevGrounded = false;
    ObjectRef weaponroot;
    dusk::Ref<dusk::Animator> weaponanimator;
    ObjectRef head;
    dusk::Ref<dusk::Animator> headanimator;
    std::int32_t mask = -1;  // layers that block standing up
    dusk::Ref<dusk::CharacterController> controller;
    dusk::Ref<dusk::LookRotator> rotatescript;
    dusk::Ref<dusk::WeaponInventory> inventory;
    float nextcheck = 0.0f;
    double hungertimeintervel = 0.0;
    bool healthcall = true;
    ObjectRef deathNotice;    // centred texts "Title" and "Cause", shown while dying
    ObjectRef respawnNotice;  // centred text shown for a moment after a respawn in a battle

    // --- operations ---
    void Damage(float damage);
    void crouchcheck();
    void Hunger_timer();
    dusk::Sequence die_on();
    dusk::Sequence ammovoice();
    dusk::Sequence Tutorial();
    void startTutorial() { startSequence(Tutorial()); }

    // The ladder volume's side.
    void onLadder(glm::vec3 position, glm::vec3 forward, glm::vec3 climbDirection) override;
    void offLadder() override;
    // The kit's firearms' side.
    bool carrierRunning() const override { return running; }
    void setClimbAllowed(bool allowed) override { canclimb = allowed; }
    std::optional<Figures> upgradedFigures(const dusk::GameObject& arms) const override;
    std::optional<float> fieldOfView() const override;
    bool nightRules() const override { return nightRules_; }

    // --- engine callbacks ---
    void awake() override;
    void start() override;
    void onEnable() override;
    void update() override;
    void onTriggerEnter(dusk::Collider& other) override;
    void declareMessages(dusk::MessageTable& t) override;
    void fields(dusk::FieldVisitor& v) override;
    void validate(std::vector<std::string>& problems) const override;

    // What the death sequence takes, in real seconds: the view reddens, drops and then
    // hands over to the level.
    static constexpr double kDeathSeconds = 1.2;

  private:
    void armHunger();
    enum class SceneKind { Other, Story, Battle };
    // What last hurt the player, for the line that names the cause of a death.
    enum class Harm { EnemyFire, Grenade, Fall };
    dusk::Sequence fallDown();
    dusk::Sequence showRespawn();
    dusk::Sequence hideStarvedNotice();
    void hurt(float damage, Harm harm);
    void showDeathNotice(const char* title, const char* cause);
    void keepFallenView();
    bool grenadeBlastHere(float damage) const;
    void playVoice(int index);
    void stopVoice(int index);
    void movementLoop(const dusk::AssetRef<dusk::AudioClip>& clip);
    void setAnimators(bool grounded, float dt);
    // The steps of a frame, in the order update() runs them.
    struct Frame;
    void hideTouchControlsOnDesktop(const dusk::Input* input);
    void showDisplayParts();
    void takeHeading();
    Frame readFrame(const dusk::Input* input);
    void climbLadder(const Frame& f);
    void walk(const Frame& f);
    void onGround(const Frame& f);
    void stepSounds(float moving);
    void checkDeath();
    void followCameraHeight(float dt);
    void moveAndLand(const Frame& f);
    void showHealthAndPain();
    void lowHealthVoice();
    SceneKind kind_ = SceneKind::Other;
    bool nightRules_ = false;  // hunger, pick-ups and the low-health voice (scene-role table)
    int lastShown_ = -1;       // the display parts as last set (-1: not yet)
    float painTarget_ = 0.0f;  // the pain overlay's alpha as last asked for
    Harm harm_ = Harm::EnemyFire;
    bool respawned_ = false;  // made in place of a player who died in this battle
};

}  // namespace duskline
