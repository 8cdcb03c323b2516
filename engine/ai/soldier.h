// A computer-controlled soldier: it walks the navigation mesh in the scene's crowd on a
// character capsule, sees opponents by ray casts, picks the nearest one in sight, shoots
// rays tilted by its inaccuracy, takes cover behind level geometry, reloads, flanks, and
// dies. Its decisions are a small state machine that tests can read. The game binds to it
// through SoldierHooks: what happens at creation, on a hit and at the body's removal, and
// who the player is.
#pragma once

#include <array>
#include <cstdint>
#include <glm/vec3.hpp>
#include <string>
#include <vector>

#include "engine/audio/audio_clip.h"
#include "engine/core/assets.h"
#include "engine/core/component.h"
#include "engine/core/context.h"
#include "engine/core/handle.h"

namespace dusk {

class CharacterController;
class Context;
class Navigation;
class Ragdoll;
class Soldier;

enum class SoldierState { Idle, Patrol, Engage, TakeCover, Reload, Flank, Die };

template <>
struct EnumNames<SoldierState> {
    static constexpr std::array names{"Idle",   "Patrol", "Engage", "TakeCover",
                                      "Reload", "Flank",  "Die"};
};

// The game's side of the soldiers; one per runtime, installed by the game in the runtime's
// context (Context::setSoldierHooks).
class SoldierHooks {
  public:
    virtual ~SoldierHooks() = default;
    // The soldier's object was set up: choose its team, tune health and aim.
    virtual void created(Soldier& soldier) { (void)soldier; }
    // A hit left the soldier with its current health (maybe 0 or below, maybe after death).
    virtual void damaged(Soldier& soldier, bool byPlayer) {
        (void)soldier;
        (void)byPlayer;
    }
    // The dead soldier's body is taken away now.
    virtual void removed(Soldier& soldier) { (void)soldier; }
    // The player, as a target for `asking` (of the enemy side); nullptr while it must not
    // be targeted.
    virtual GameObject* playerTarget(const Soldier& asking) {
        (void)asking;
        return nullptr;
    }
};

// Sides: the enemy side fights the player's side; the player counts as the player's side.
inline constexpr std::int32_t kEnemySide = 0;
inline constexpr std::int32_t kPlayerSide = 1;

// Counters of every soldier of the process since the last reset (credibility checks).
struct SoldierStats {
    std::int64_t shots = 0;
    std::int64_t hits = 0;
    std::int64_t blockedHits = 0;  // a hit with level geometry before it on the ray
    std::int64_t deaths = 0;
    std::int64_t grenadesThrown = 0;
    double longestStuck = 0;  // seconds without moving while its target was out of sight
    void clear() { *this = {}; }
};

class Soldier : public Behaviour {
    DUSK_BEHAVIOUR(Soldier)
  public:
    // --- scene data ---
    std::int32_t team = kEnemySide;  // set by the game's hook from the tag
    float health = 100.0f;
    float maxHealth = 100.0f;
    float inaccuracy = 3.0f;  // half-angle of the shot cone, degrees
    float damage = 10.0f;     // per hit
    float fireRate = 5.0f;    // shots per second
    std::int32_t magazine = 20;
    float reloadTime = 2.0f;
    float sightRange = 45.0f;
    bool shield = false;       // carries a shield that stops half of the hits from the front
    bool shieldsBlock = true;  // false: the shield is for show
    float runSpeed = 4.5f;
    float walkSpeed = 2.2f;
    float removeDelay = 2.0f;  // seconds from death to the body's removal
    Ref<GameObject> muzzle;    // where flashes and tracers start
    AssetRef<AudioClip> shotSound;
    AssetRef<AudioClip> stepSound;
    // Grenades: a copy of the template (an inactive body with the weapon kit's grenade, as
    // the player throws) is lobbed behind cover that hides a target it just lost, or into a
    // group of opponents; no template, no throws.
    Ref<GameObject> grenade;
    std::int32_t grenades = 2;      // per life
    float grenadeCooldown = 20.0f;  // seconds between two throws, and from the start
    // The warning heard at the throw, as at the player's own: the pin and the call.
    AssetRef<AudioClip> grenadeSound;
    AssetRef<AudioClip> grenadeVoice;

    void fields(FieldVisitor& v) override;
    // Health, aim, gun and speeds must be finite and not negative (health above 0).
    void validate(std::vector<std::string>& problems) const override;
    void declareMessages(MessageTable& t) override;
    void awake() override;
    void onEnable() override;
    void onDisable() override;
    void fixedUpdate() override;
    void onDestroy() override;

    // --- damage ---
    // An unmarked hit (another soldier, an explosion), and the weapon kit's hit, which is
    // the player's when the kit marks it so.
    void Damage(float amount);
    void Damage1(float amount);
    // `impact` is where the hit struck and how it pushes: a killing hit's push is what the
    // body falls with.
    void takeDamage(float amount, bool byPlayer, const glm::vec3* from = nullptr,
                    const HitImpact& impact = {});

    // --- what tests and figures read ---
    SoldierState state() const { return state_; }
    bool alive() const { return state_ != SoldierState::Die; }
    bool crouched() const { return crouched_; }
    int roundsLeft() const { return rounds_; }
    GameObject* target() const { return target_.get(); }
    bool targetInSight() const { return targetVisible_; }
    glm::vec3 velocity() const { return velocity_; }
    // Seconds since the last shot, and where it went (for flashes and tracers).
    double lastShotTime() const { return lastShotAt_; }
    glm::vec3 lastShotEnd() const { return lastShotEnd_; }
    // Grenades left, the time of the last throw and the spot it was aimed at.
    int grenadesLeft() const { return grenadesLeft_; }
    double lastGrenadeTime() const { return lastGrenadeAt_; }
    glm::vec3 lastGrenadeSpot() const { return grenadeSpot_; }
    // The point others aim at.
    glm::vec3 aimPoint() const;
    glm::vec3 eyePoint() const;
    // How hard it presses, 0 (just out) to 1 (in the field for a few minutes): nearer
    // advances, shorter cover, longer hunts.
    float pressure() const;

    static SoldierStats& stats();
    // The scene's navigation is being torn down before this soldier.
    void navigationGone() {
        nav_ = nullptr;
        agent_ = -1;
        registered_ = false;
    }

  private:
    // The hooks of this soldier's runtime (the game's, or ones that do nothing).
    SoldierHooks& hooks() const;
    void think(float dt);
    void perceive();
    void chooseState();
    void moveBody(float dt);
    void faceTowards(const glm::vec3& point, float dt);
    void shoot();
    // Throws a grenade if one pays now: behind the cover of a target just lost, or into a
    // group of opponents in sight, out of reach of its own side.
    void considerGrenade();
    bool throwGrenade(const glm::vec3& spot);
    void die(const HitImpact& impact);
    void removeBody();
    bool goTo(const glm::vec3& point, float speed);
    void stopWalking();
    bool findCover();
    void setState(SoldierState s);
    bool canSee(const GameObject& other, const glm::vec3& point) const;
    GameObject* nearestOpponent(float* distance) const;
    void setCrouched(bool on);
    // Scaled seconds of the soldier's runtime.
    double now() const;
    float random01();

    Navigation* nav_ = nullptr;
    CharacterController* body_ = nullptr;
    int agent_ = -1;
    SoldierState state_ = SoldierState::Idle;
    double stateSince_ = 0;
    double bornAt_ = 0;
    Ref<GameObject> target_;
    bool targetVisible_ = false;
    glm::vec3 lastSeen_{0.0f};
    double lastSeenAt_ = -100;
    double nextPerception_ = 0;
    double nextShot_ = 0;
    double reloadDone_ = 0;
    double lastShotAt_ = -100;
    glm::vec3 lastShotEnd_{0.0f};
    int grenadesLeft_ = 0;
    double nextGrenade_ = 0;
    double lastGrenadeAt_ = -100;
    glm::vec3 grenadeSpot_{0.0f};
    double repathAt_ = 0;
    glm::vec3 goal_{0.0f};
    bool hasGoal_ = false;
    glm::vec3 coverSpot_{0.0f};
    double coverUntil_ = 0;
    double coverAgain_ = 0;
    int rounds_ = 0;
    bool crouched_ = false;
    float fallSpeed_ = 0;
    bool standingSweep_ = true;  // sweep once even when standing (after a spawn or crouch)
    glm::vec3 velocity_{0.0f};
    glm::vec3 stillFrom_{0.0f};
    double stillSince_ = 0;
    double stuckSince_ = -1;
    double nextStep_ = 0;
    float flankSide_ = 1.0f;
    std::uint64_t seed_ = 0;
    bool registered_ = false;
    bool removed_ = false;
    double diedAt_ = 0;
    Ref<Ragdoll> ragdoll_;  // the body's, while it falls
};

// An explosion hurts every soldier and the player within `radius` of `centre`, less with
// distance, as an unmarked hit (sent as the message "Damage").
void explode(const Context& context, const glm::vec3& centre, float radius, float damage);

}  // namespace dusk
