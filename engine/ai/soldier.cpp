// The soldier's senses, decisions, movement, shooting and death.
#include "engine/ai/soldier.h"

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>
#include <limits>

#include "engine/ai/navigation.h"
#include "engine/ai/soldier_figure.h"
#include "engine/audio/audio_source.h"
#include "engine/core/hit.h"
#include "engine/core/log.h"
#include "engine/core/messages.h"
#include "engine/core/random.h"
#include "engine/core/runtime.h"
#include "engine/physics/physics.h"
#include "engine/physics/ragdoll.h"
#include "engine/physics/rigidbody.h"

namespace dusk {
namespace {

constexpr float kPerceptionPeriod = 0.2f;
constexpr float kRepathPeriod = 1.5f;
constexpr float kMemorySeconds = 5.0f;     // how long a lost target is hunted at its last place
constexpr float kCoverHold = 2.5f;         // seconds spent crouched in cover
constexpr float kCoverSearch = 10.0f;      // farthest cover spot considered
constexpr float kLowHealth = 0.4f;         // share of the maximum that sends it to cover
constexpr float kAdvanceDistance = 25.0f;  // beyond this it closes in while firing
// A soldier presses harder the longer it has been in the field: it closes in nearer before
// it stands to fire, holds cover for less long, hunts a lost target for longer and comes at
// a far target from the side. Full pressure after this many seconds.
constexpr float kPressureRamp = 150.0f;
constexpr float kPressedAdvance = 10.0f;  // the advance distance at full pressure
constexpr float kPincerDistance = 15.0f;  // beyond this a far target is come at from a side
constexpr float kStandEye = 1.45f;
constexpr float kCrouchEye = 0.9f;
constexpr float kStandHeight = 1.8f;
constexpr float kCrouchHeight = 1.2f;
// Grenades go from this near to this far, not within reach of the thrower's own side, and
// into a group of at least two opponents this close together.
constexpr float kGrenadeNear = 8.0f;
constexpr float kGrenadeFar = 25.0f;
constexpr float kGrenadeSafe = 7.0f;
constexpr float kGroupSpread = 4.0f;
// A hidden target is worth a grenade while it stays this near the place it was last seen.
constexpr float kHidingNear = 5.0f;
// The push of a soldier's bullet (newton-seconds), as the weapon kit's rifle gives, and of
// an explosion per point of its damage.
constexpr float kShotImpulse = 10.0f;
constexpr float kBlastImpulsePerDamage = 8.0f;

float mix(float calm, float pressed, float pressure) {
    return calm + (pressed - calm) * pressure;
}

// Height is left out, so a spot up a step or slope still counts as reached when the soldier stands
// over it.
float flatDistance(const glm::vec3& a, const glm::vec3& b) {
    return glm::length(glm::vec2(a.x - b.x, a.z - b.z));
}

// True for root itself and for anything below it, so a ray that strikes a limb collider counts as
// striking its owner. A null object gives false.
bool isWithin(const GameObject* o, const GameObject& root) {
    for (; o; o = o->parent())
        if (o == &root) return true;
    return false;
}

// Climbs from a struck collider to the soldier that owns it. Null is accepted and gives null,
// which perceive() relies on when target_ is empty.
Soldier* soldierOf(GameObject* o) {
    for (; o; o = o->parent())
        if (auto* s = o->getComponent<Soldier>()) return s;
    return nullptr;
}

// Where to aim at an opponent. A soldier's point drops when it crouches; another target, such as
// the player, gets a fixed height of 1.1 above its position.
glm::vec3 targetPoint(GameObject& o) {
    if (auto* s = o.getComponent<Soldier>()) return s->aimPoint();
    return o.position() + glm::vec3(0.0f, 1.1f, 0.0f);
}

}  // namespace

SoldierHooks& Soldier::hooks() const {
    // The hooks the game installed in this soldier's runtime; without them, ones that do
    // nothing (engine tests and tools).
    static SoldierHooks none;
    SoldierHooks* installed = context().soldierHooks();
    return installed ? *installed : none;
}

// One set of counters shared by all soldiers. It is handed out by reference, so a caller can read
// or reset it.
SoldierStats& Soldier::stats() {
    static SoldierStats s;
    return s;
}

void Soldier::fields(FieldVisitor& v) {
    v("team", team);
    v("health", health);
    v("maxHealth", maxHealth);
    v("inaccuracy", inaccuracy);
    v("damage", damage);
    v("fireRate", fireRate);
    v("magazine", magazine);
    v("reloadTime", reloadTime);
    v("sightRange", sightRange);
    v("shield", shield);
    v("shieldsBlock", shieldsBlock);
    v("runSpeed", runSpeed);
    v("walkSpeed", walkSpeed);
    v("removeDelay", removeDelay);
    v("muzzle", muzzle);
    v("shotSound", shotSound);
    v("stepSound", stepSound);
    v("grenade", grenade);
    v("grenades", grenades);
    v("grenadeCooldown", grenadeCooldown);
    v("grenadeSound", grenadeSound);
    v("grenadeVoice", grenadeVoice);
}

void Soldier::validate(std::vector<std::string>& problems) const {
    const struct {
        const char* name;
        float value;
        bool positive;
    } checks[] = {{"maxHealth", maxHealth, true},
                  {"health", health, true},
                  {"inaccuracy", inaccuracy, false},
                  {"damage", damage, false},
                  {"fireRate", fireRate, false},
                  {"reloadTime", reloadTime, false},
                  {"sightRange", sightRange, true},
                  {"runSpeed", runSpeed, false},
                  {"walkSpeed", walkSpeed, false},
                  {"removeDelay", removeDelay, false},
                  {"grenadeCooldown", grenadeCooldown, false}};
    for (const auto& c : checks)
        if (!std::isfinite(c.value) || c.value < 0 || (c.positive && c.value == 0))
            problems.push_back(std::string(c.name) + " " + std::to_string(c.value) + " must be " +
                               (c.positive ? "above 0" : "0 or more"));
    if (magazine < 1)
        problems.push_back("magazine " + std::to_string(magazine) + " must be 1 or more");
    if (grenades < 0)
        problems.push_back("grenades " + std::to_string(grenades) + " must be 0 or more");
}

// Messages are matched by these strings, so they must be spelled as the senders spell them;
// explode() and shoot() send "Damage" as well.
void Soldier::declareMessages(MessageTable& t) {
    t.on("Damage", &Soldier::Damage);
    t.on("Damage1", &Soldier::Damage1);
}

double Soldier::now() const {
    return context().time().time;
}

float Soldier::random01() {
    // xorshift64*: each soldier has its own stream, seeded from the runtime's source.
    seed_ ^= seed_ >> 12;
    seed_ ^= seed_ << 25;
    seed_ ^= seed_ >> 27;
    // The top 24 bits of the product divided by 2^24 give a value from 0 up to but not including
    // 1. A float holds 24 bits exactly, so nothing rounds up to 1.
    return static_cast<float>((seed_ * 2685821657736338717ull) >> 40) / 16777216.0f;
}

void Soldier::awake() {
    body_ = object().getComponent<CharacterController>();
    nav_ = Navigation::of(object());
    seed_ = runtime().random().next() | 1u;
    hooks().created(*this);
    if (maxHealth <= 0) maxHealth = 1;
    health = std::min(health, maxHealth);
    rounds_ = -1;  // filled at the first thought, after the scene or a test set the magazine
    stateSince_ = now();
    bornAt_ = now();
    stillSince_ = now();
    stillFrom_ = object().position();
    nextPerception_ = now() + random01() * kPerceptionPeriod;
    flankSide_ = random01() < 0.5f ? -1.0f : 1.0f;
    if (!body_)
        Log::error("Soldier " + object().path() + " has no CharacterController: it can not walk");
}

// Joins the list of soldiers and the crowd. registered_ keeps a second call from joining twice,
// and a dead soldier does not rejoin. addAgent() may return -1, for a full crowd or a point off
// the mesh; the soldier then stands and fights but does not walk.
void Soldier::onEnable() {
    if (!nav_ || registered_ || !alive()) return;
    nav_->addSoldier(this);
    registered_ = true;
    if (NavMesh* mesh = nav_->mesh()) agent_ = mesh->addAgent(object().position(), runSpeed);
}

// Undoes onEnable(). It may run several times for one soldier, from die(), on disabling and on
// destruction; registered_ makes the later calls do nothing. agent_ is cleared so that a stale
// index is not used once the crowd has given the agent up.
void Soldier::onDisable() {
    if (!nav_ || !registered_) return;
    nav_->removeSoldier(this);
    registered_ = false;
    if (NavMesh* mesh = nav_->mesh(); mesh && agent_ >= 0) mesh->removeAgent(agent_);
    agent_ = -1;
}

void Soldier::onDestroy() {
    onDisable();
}

glm::vec3 Soldier::eyePoint() const {
    return object().position() + glm::vec3(0.0f, crouched_ ? kCrouchEye : kStandEye, 0.0f);
}

glm::vec3 Soldier::aimPoint() const {
    return object().position() + glm::vec3(0.0f, crouched_ ? 0.75f : 1.15f, 0.0f);
}

float Soldier::pressure() const {
    return std::clamp(float(now() - bornAt_) / kPressureRamp, 0.0f, 1.0f);
}

void Soldier::setState(SoldierState s) {
    // Setting the same state again must not restart stateSince_. chooseState() sets states
    // repeatedly, and the time limit on reaching cover counts from the moment of the change.
    if (s == state_) return;
    state_ = s;
    stateSince_ = now();
}

// ---------------------------------------------------------------- frame

void Soldier::fixedUpdate() {
    // A dead soldier neither thinks nor moves; it waits for removeDelay seconds to pass and then
    // removes itself once.
    if (state_ == SoldierState::Die) {
        if (!removed_ && now() >= diedAt_ + removeDelay) removeBody();
        return;
    }
    const float dt = runtime().time().fixedDeltaTime;
    {
        // The timers in canSee(), shoot() and goTo() run inside this one, so their time is part of
        // thinkSeconds too.
        ScopedTimer t(Navigation::timings().thinkSeconds);
        think(dt);
    }
    moveBody(dt);
}

void Soldier::think(float dt) {
    if (rounds_ < 0) {
        rounds_ = std::max<std::int32_t>(magazine, 1);
        grenadesLeft_ = std::max<std::int32_t>(grenades, 0);
        nextGrenade_ = now() + grenadeCooldown;
    }
    if (now() >= nextPerception_) {
        nextPerception_ = now() + kPerceptionPeriod;
        perceive();
        considerGrenade();
    }
    chooseState();
    if (target_ && targetVisible_) faceTowards(lastSeen_, dt);
}

GameObject* Soldier::nearestOpponent(float* distance) const {
    GameObject* best = nullptr;
    float bestD = std::numeric_limits<float>::max();
    const glm::vec3 p = object().position();
    if (nav_)
        for (Soldier* s : nav_->soldiers()) {
            if (s == this || s->team == team || !s->alive()) continue;
            const float d = glm::distance(p, s->object().position());
            if (d < bestD) bestD = d, best = &s->object();
        }
    if (team == kEnemySide)
        if (GameObject* player = hooks().playerTarget(*this)) {
            const float d = glm::distance(p, player->position());
            if (d < bestD) bestD = d, best = player;
        }
    if (distance) *distance = bestD;
    return best;
}

bool Soldier::canSee(const GameObject& other, const glm::vec3& point) const {
    const glm::vec3 eye = eyePoint();
    const glm::vec3 to = point - eye;
    const float d = glm::length(to);
    if (d < 0.01f) return true;
    std::optional<RaycastHit> hit;
    {
        ScopedTimer t(Navigation::timings().physicsSeconds);
        hit = Physics(context()).raycast(eye, to / d, d + 0.3f);
    }
    return !hit || isWithin(&hit->object(), other);
}

void Soldier::perceive() {
    // Up to four nearest opponents in range, nearest first; the first one in sight is taken.
    struct Candidate {
        GameObject* object;
        float distance;
    };
    Candidate near[4] = {};
    int n = 0;
    const glm::vec3 p = object().position();
    auto consider = [&](GameObject* o) {
        const float d = glm::distance(p, o->position());
        if (d > sightRange) return;
        if (n < 4)
            near[n++] = {o, d};
        else if (d < near[3].distance)
            near[3] = {o, d};
        else
            return;
        int i = n - 1;
        for (; i > 0 && near[i].distance < near[i - 1].distance; --i)
            std::swap(near[i], near[i - 1]);
    };
    if (nav_)
        for (Soldier* s : nav_->soldiers())
            if (s != this && s->team != team && s->alive()) consider(&s->object());
    GameObject* player = team == kEnemySide ? hooks().playerTarget(*this) : nullptr;
    if (player) consider(player);

    // The current target keeps its place while it stays in sight, so fire does not jump.
    if (GameObject* current = target_.get(); current && targetVisible_) {
        const bool stillThere =
            std::any_of(near, near + n, [&](const Candidate& c) { return c.object == current; });
        if (stillThere && canSee(*current, targetPoint(*current))) {
            lastSeen_ = targetPoint(*current);
            lastSeenAt_ = now();
            return;
        }
    }
    for (int i = 0; i < n; ++i) {
        if (canSee(*near[i].object, targetPoint(*near[i].object))) {
            target_ = near[i].object;
            targetVisible_ = true;
            lastSeen_ = targetPoint(*near[i].object);
            lastSeenAt_ = now();
            return;
        }
    }
    targetVisible_ = false;
    // A target the game has withdrawn (the level ended) is forgotten at once.
    if (target_.get() && !soldierOf(target_.get()) && target_.get() != player) target_ = nullptr;
    if (Soldier* s = soldierOf(target_.get()); s && !s->alive()) target_ = nullptr;
}

void Soldier::chooseState() {
    const double t = now();
    NavMesh* mesh = nav_ ? nav_->mesh() : nullptr;

    if (state_ == SoldierState::Reload) {
        stopWalking();
        if (t >= reloadDone_) {
            rounds_ = std::max<std::int32_t>(magazine, 1);
            setCrouched(false);
            setState(targetVisible_ ? SoldierState::Engage : SoldierState::Patrol);
        }
        return;
    }
    if (state_ == SoldierState::TakeCover) {
        const bool arrived = flatDistance(object().position(), coverSpot_) < 0.7f;
        if (!arrived) {
            goTo(coverSpot_, runSpeed);
            if (t - stateSince_ > 6.0) setState(SoldierState::Patrol);  // cover out of reach
            return;
        }
        stopWalking();
        if (!crouched_) {
            setCrouched(true);
            coverUntil_ = t + mix(kCoverHold, kCoverHold * 0.5f, pressure());
        }
        if (rounds_ < magazine) {
            reloadDone_ = t + reloadTime;
            setState(SoldierState::Reload);
            return;
        }
        if (targetVisible_) shoot();
        if (t >= coverUntil_) {
            setCrouched(false);
            coverAgain_ = t + mix(8.0f, 4.0f, pressure());
            setState(targetVisible_ ? SoldierState::Engage : SoldierState::Flank);
        }
        return;
    }

    if (targetVisible_ && target_) {
        if (rounds_ <= 0) {
            if (findCover()) return;
            reloadDone_ = t + reloadTime;
            stopWalking();
            setState(SoldierState::Reload);
            return;
        }
        if (health < kLowHealth * maxHealth && t >= coverAgain_ && findCover()) return;
        setState(SoldierState::Engage);
        const float d = flatDistance(object().position(), lastSeen_);
        if (d > mix(kAdvanceDistance, kPressedAdvance, pressure()))
            goTo(lastSeen_, walkSpeed);
        else
            stopWalking();
        shoot();
        return;
    }

    // Out of sight: reload first if the magazine runs low.
    if (rounds_ < magazine / 3) {
        reloadDone_ = t + reloadTime;
        stopWalking();
        setState(SoldierState::Reload);
        return;
    }
    if (!mesh) {
        setState(SoldierState::Idle);
        return;
    }
    const bool moving = state_ == SoldierState::Patrol || state_ == SoldierState::Flank;
    if (moving && t - stillSince_ > 3.0) {
        // Walked into something the crowd does not know: try another way round.
        if (auto p = mesh->randomPoint(runtime().random())) {
            hasGoal_ = false;
            goTo(*p, runSpeed);
            repathAt_ = t + 3.0;
            stillSince_ = t;
            stillFrom_ = object().position();
            flankSide_ = -flankSide_;
        }
        return;
    }
    if (target_ && t - lastSeenAt_ < mix(kMemorySeconds, 2.0f * kMemorySeconds, pressure())) {
        // Hunt the lost target from the side: its last place, shifted across the line.
        setState(SoldierState::Flank);
        if (t >= repathAt_ || !hasGoal_) {
            glm::vec3 line = lastSeen_ - object().position();
            line.y = 0;
            const float len = glm::length(line);
            glm::vec3 side = len > 0.1f ? glm::vec3(-line.z, 0, line.x) / len : glm::vec3(1, 0, 0);
            goTo(lastSeen_ + side * (4.0f * flankSide_), runSpeed);
        } else {
            goTo(goal_, runSpeed);
        }
        return;
    }
    float distance = 0;
    if (GameObject* o = nearestOpponent(&distance)) {
        target_ = o;
        setState(SoldierState::Patrol);
        if (t >= repathAt_ || !hasGoal_) {
            // A far target is come at from this soldier's own side, so a group closing in
            // spreads into a pincer instead of a file along one path; near, straight at it.
            glm::vec3 goal = o->position();
            glm::vec3 line = goal - object().position();
            line.y = 0;
            const float len = glm::length(line);
            if (len > kPincerDistance) {
                const glm::vec3 side = glm::vec3(-line.z, 0, line.x) / len;
                const float reach = std::min(0.2f * (len - kPincerDistance), 8.0f);
                const glm::vec3 wide = goal + side * (reach * flankSide_);
                if (!goTo(wide, runSpeed)) goTo(goal, runSpeed);
            } else {
                goTo(goal, runSpeed);
            }
        }
        return;
    }
    stopWalking();
    setState(SoldierState::Idle);
}

// Takes the nearest suitable spot and starts the run to it. False means that nothing changed
// state, and the caller goes on with its fallback: no spots, no target, none suitable, or no way
// to walk there.
bool Soldier::findCover() {
    // Both sides a reference: a conditional with a temporary on one side would copy the
    // level's whole list of spots at each look for cover.
    static const std::vector<CoverSpot> none;
    const std::vector<CoverSpot>& spots = nav_ ? nav_->cover() : none;
    if (spots.empty() || !target_) return false;
    const glm::vec3 p = object().position();
    const glm::vec3 threat = lastSeen_;
    float best = std::numeric_limits<float>::max();
    const CoverSpot* chosen = nullptr;
    for (const CoverSpot& c : spots) {
        const float d = flatDistance(p, c.position);
        if (d > kCoverSearch || d >= best) continue;
        // The wall must stand between the spot and the threat.
        glm::vec3 toThreat = threat - c.position;
        toThreat.y = 0;
        // The normal points away from the wall, so a threat behind the wall lies against it. A dot
        // product of -0.5 is an angle of 120 degrees: the threat may stand up to 60 degrees off
        // the line straight through the wall.
        if (glm::dot(glm::normalize(toThreat), c.normal) > -0.5f) continue;
        // A spot this near the threat is refused, since it could be walked around in a moment.
        if (flatDistance(c.position, threat) < 4.0f) continue;
        best = d;
        chosen = &c;
    }
    if (!chosen) return false;
    coverSpot_ = chosen->position;
    // Forces goTo() to send the new target even if the old goal was within 1 unit of the spot.
    hasGoal_ = false;
    if (!goTo(coverSpot_, runSpeed)) return false;
    setState(SoldierState::TakeCover);
    return true;
}

// Can be called in each step: the crowd gets a new target only when there is no goal, the point
// has moved by more than 1, or the route is due for renewal. The speed is passed on in any case.
// False means no mesh, no agent or a target the mesh refused.
bool Soldier::goTo(const glm::vec3& point, float speed) {
    NavMesh* mesh = nav_ ? nav_->mesh() : nullptr;
    if (!mesh || agent_ < 0) return false;
    ScopedTimer timer(Navigation::timings().navSeconds);
    const double t = now();
    if (!hasGoal_ || glm::distance(goal_, point) > 1.0f || t >= repathAt_) {
        if (!mesh->setTarget(agent_, point)) return false;
        goal_ = point;
        hasGoal_ = true;
        repathAt_ = t + kRepathPeriod;
    }
    mesh->setAgentSpeed(agent_, speed);
    return true;
}

// Clearing hasGoal_ is what halts the body, as moveBody() ignores the crowd's velocity without a
// goal. The early return spares the crowd repeated stops.
void Soldier::stopWalking() {
    if (!hasGoal_) return;
    hasGoal_ = false;
    if (NavMesh* mesh = nav_ ? nav_->mesh() : nullptr; mesh && agent_ >= 0) mesh->stopAgent(agent_);
}

void Soldier::setCrouched(bool on) {
    if (crouched_ == on) return;
    // Set even without a body, because eyePoint() and aimPoint() depend on it.
    crouched_ = on;
    if (!body_) return;
    const float h = on ? kCrouchHeight : kStandHeight;
    // Asks moveBody() for one sweep although the soldier stands still, so the collider is settled
    // at its new height.
    standingSweep_ = true;
    body_->setHeight(h);
    // Half the height keeps the bottom of the collider at the feet: 0.6 when crouched, 0.9 when
    // standing.
    body_->setCentre(glm::vec3(0.0f, h * 0.5f, 0.0f));
}

void Soldier::faceTowards(const glm::vec3& point, float dt) {
    glm::vec3 d = point - object().position();
    d.y = 0;
    if (glm::length(d) < 0.01f) return;
    // quatLookAt turns the local -Z axis to its argument in GLM's default right-handed setup. The
    // direction is negated so that +Z faces the point.
    const glm::quat want = glm::quatLookAt(-glm::normalize(d), glm::vec3(0, 1, 0));
    // Covers a share of the remaining turn in each step, a fifth at a dt of 0.02. The cap at 1
    // keeps a long step from turning past the point.
    const float k = std::min(1.0f, dt * 10.0f);
    object().setRotation(glm::slerp(object().rotation(), want, k));
}

void Soldier::moveBody(float dt) {
    NavMesh* mesh = nav_ ? nav_->mesh() : nullptr;
    glm::vec3 v(0.0f);
    if (mesh && agent_ >= 0) v = mesh->agentVelocity(agent_);
    v.y = 0;
    // Without a goal the crowd may still report some velocity, for instance from agents keeping
    // apart; a soldier that stands to fire must not drift with it.
    if (!hasGoal_) v = glm::vec3(0.0f);
    velocity_ = v;
    if (body_ && body_->inWorld()) {
        ScopedTimer t(Navigation::timings().physicsSeconds);
        const bool grounded = body_->isGrounded();
        // A soldier standing on the ground stays put without a sweep: most of a fight is
        // spent standing and firing, and the sweeps are the physics' main cost.
        if (!grounded || glm::length(v) > 0.01f || standingSweep_) {
            // On the ground a steady small downward speed keeps the collider pressed to slopes and
            // steps, and ends any earlier fall. In the air gravity adds up from step to step.
            fallSpeed_ = grounded ? -2.0f : fallSpeed_ - 9.81f * dt;
            body_->move(v * dt + glm::vec3(0.0f, fallSpeed_ * dt, 0.0f), dt);
        }
        standingSweep_ = false;
    }
    const glm::vec3 p = object().position();
    // The collider has the last word on position: walls may have stopped it, so the crowd's agent
    // is put where the body really is.
    if (mesh && agent_ >= 0) mesh->placeAgent(agent_, p);
    // Looks where it walks only while no target is visible; otherwise think() has already turned
    // it to the target and the two would pull against each other.
    if (!targetVisible_ && glm::length(v) > 0.3f) faceTowards(p + v, dt);

    const double t = now();
    // Still means staying within 0.5 of the last anchor, so jittering against an obstacle counts
    // as standing still. chooseState() reads stillSince_ to decide on a detour.
    if (glm::distance(p, stillFrom_) > 0.5f) {
        stillFrom_ = p;
        stillSince_ = t;
    }
    const bool hunting = target_ && !targetVisible_ &&
                         (state_ == SoldierState::Patrol || state_ == SoldierState::Flank ||
                          state_ == SoldierState::TakeCover);
    // Stuck: standing still all the while it hunts a target it can not see (standing to
    // fire or to reload does not count).
    if (!hunting)
        stuckSince_ = -1;
    else if (stuckSince_ < 0 || stillSince_ > stuckSince_)
        stuckSince_ = std::max(stillSince_, t);
    if (hunting) stats().longestStuck = std::max(stats().longestStuck, t - stuckSince_);

    // Footsteps follow time, not distance: about three a second above a speed of 3, two a second
    // between 1 and 3, none below.
    if (glm::length(v) > 1.0f && t >= nextStep_) {
        nextStep_ = t + (glm::length(v) > 3.0f ? 0.33 : 0.5);
        if (auto* src = object().getComponent<AudioSource>(); src && stepSound)
            src->playOneShot(stepSound, 0.5f);
    }
}

// ---------------------------------------------------------------- shooting

void Soldier::shoot() {
    const double t = now();
    GameObject* tgt = target_.get();
    if (!tgt || t < nextShot_ || rounds_ <= 0 || fireRate <= 0) return;
    const glm::vec3 origin = eyePoint();
    const glm::vec3 aim = targetPoint(*tgt);
    glm::vec3 dir = aim - origin;
    const float len = glm::length(dir);
    if (len < 0.01f) return;
    dir /= len;
    glm::vec3 flatDir(dir.x, 0, dir.z);
    if (glm::length(flatDir) > 0.01f &&
        glm::dot(glm::normalize(flatDir), object().forward()) < std::cos(glm::radians(20.0f)))
        return;  // still turning
    nextShot_ = t + 1.0 / fireRate;
    --rounds_;

    // Tilt by the inaccuracy: a random direction inside the cone, even over its disc.
    const float spread = glm::radians(std::max(0.0f, inaccuracy)) * std::sqrt(random01());
    const float turn = 6.2831853f * random01();
    const glm::vec3 side = glm::normalize(
        std::abs(dir.y) < 0.99f ? glm::cross(dir, glm::vec3(0, 1, 0)) : glm::vec3(1, 0, 0));
    const glm::vec3 up = glm::cross(side, dir);
    dir = glm::normalize(dir * std::cos(spread) +
                         (side * std::cos(turn) + up * std::sin(turn)) * std::sin(spread));

    const float range = sightRange * 1.5f;
    std::optional<RaycastHit> hit;
    {
        ScopedTimer timer(Navigation::timings().physicsSeconds);
        hit = Physics(context()).raycast(origin, dir, range);
    }
    lastShotAt_ = t;
    lastShotEnd_ = hit ? hit->point : origin + dir * range;
    ++stats().shots;
    if (auto* src = object().getComponent<AudioSource>(); src && shotSound)
        src->playOneShot(shotSound);
    if (!hit) return;

    GameObject* struck = &hit->object();
    bool landed = false;
    if (Soldier* s = soldierOf(struck)) {
        if (s->team != team && s->alive()) {
            s->takeDamage(damage, false, &origin,
                          {HitImpact::Kind::Point, hit->point, dir * kShotImpulse});
            landed = true;
        }
    } else if (team == kEnemySide) {
        landed = sendMessageUpwards(struck, "Damage", damage) > 0;
    }
    if (!landed) return;
    ++stats().hits;
    // A hit must have a clear ray: nothing solid before the struck collider.
    for (const RaycastHit& h :
         Physics(context()).raycastAll(origin, dir, std::max(0.0f, hit->distance - 0.05f)))
        if (h.collider != hit->collider && !isWithin(&h.object(), object())) {
            ++stats().blockedHits;
            break;
        }
}

// ---------------------------------------------------------------- grenades

void Soldier::considerGrenade() {
    const double t = now();
    GameObject* tgt = target_.get();
    if (!grenade || grenadesLeft_ <= 0 || t < nextGrenade_ || !tgt) return;
    const glm::vec3 p = object().position();
    auto inReach = [&](const glm::vec3& spot) {
        const float d = flatDistance(p, spot);
        return d >= kGrenadeNear && d <= kGrenadeFar;
    };
    if (!targetVisible_) {
        // Behind the cover where it was last seen: a grenade finds it there while it stays.
        const double lost = t - lastSeenAt_;
        const glm::vec3 feet = lastSeen_ - glm::vec3(0.0f, 1.1f, 0.0f);
        if (lost > 0.5 && lost < kMemorySeconds && inReach(feet) &&
            flatDistance(tgt->position(), feet) < kHidingNear)
            throwGrenade(feet);
        return;
    }
    // Opponents in sight bunched round the target.
    glm::vec3 sum(0.0f);
    int group = 0;
    auto count = [&](GameObject& o) {
        if (glm::distance(o.position(), tgt->position()) > kGroupSpread) return;
        if (&o != tgt && !canSee(o, targetPoint(o))) return;
        sum += o.position();
        ++group;
    };
    if (nav_)
        for (Soldier* s : nav_->soldiers())
            if (s != this && s->team != team && s->alive()) count(s->object());
    if (team == kEnemySide)
        if (GameObject* player = hooks().playerTarget(*this)) count(*player);
    if (group >= 2 && inReach(sum / float(group))) throwGrenade(sum / float(group));
}

bool Soldier::throwGrenade(const glm::vec3& aimed) {
    const double t = now();
    // Not where it would hurt its own side.
    if (nav_)
        for (Soldier* s : nav_->soldiers())
            if (s != this && s->team == team && s->alive() &&
                glm::distance(s->object().position(), aimed) < kGrenadeSafe) {
                nextGrenade_ = t + 1.0;
                return false;
            }
    Physics physics(context());
    glm::vec3 spot = aimed;
    if (auto ground = physics.raycast(aimed + glm::vec3(0, 0.5f, 0), glm::vec3(0, -1, 0), 3.0f))
        spot = ground->point + glm::vec3(0, 0.1f, 0);
    glm::vec3 flat = spot - object().position();
    flat.y = 0;
    const float d = glm::length(flat);
    if (d < 0.1f) return false;
    const glm::vec3 ahead = flat / d;
    const glm::vec3 from = object().position() + ahead * 0.6f + glm::vec3(0, 1.7f, 0);
    const glm::vec3 g = Physics::gravity();
    float drag = 0;
    if (const Rigidbody* b = grenade->getComponent<Rigidbody>()) drag = b->drag();
    // A lob: the longer the throw the higher the arc, higher still until the arc clears
    // what stands in its way (the cover it is thrown over).
    for (float flight = std::clamp(0.55f + 0.045f * d, 0.9f, 1.7f); flight < 2.6f;
         flight += 0.35f) {
        const glm::vec3 v = (spot - from) / flight - 0.5f * g * flight;
        bool clear = true;
        glm::vec3 a = from;
        constexpr int kSteps = 8;
        for (int i = 1; i <= kSteps && clear; ++i) {
            const float s = flight * float(i) / kSteps;
            const glm::vec3 b = from + v * s + 0.5f * g * s * s;
            const glm::vec3 seg = b - a;
            const float len = glm::length(seg);
            if (len > 1e-3f)
                if (auto hit = physics.raycast(a, seg / len, len))
                    clear = isWithin(&hit->object(), object()) || soldierOf(&hit->object()) ||
                            glm::distance(hit->point, spot) < 2.0f;
            a = b;
        }
        if (!clear) continue;
        // The body loses speed to its drag on the way: start that much faster.
        const float k = drag * flight;
        const float keep = k > 1e-3f ? k / (1.0f - std::exp(-k)) : 1.0f;
        GameObject* copy = runtime().instantiate(*grenade, from, object().rotation());
        copy->setActive(true);
        if (Rigidbody* body = copy->getComponent<Rigidbody>()) body->setVelocity(v * keep);
        object().setRotation(glm::quatLookAt(-ahead, glm::vec3(0, 1, 0)));
        if (auto* src = object().getComponent<AudioSource>()) {
            if (grenadeSound) src->playOneShot(grenadeSound);
            if (grenadeVoice) src->playOneShot(grenadeVoice);
        }
        --grenadesLeft_;
        lastGrenadeAt_ = t;
        grenadeSpot_ = spot;
        nextGrenade_ = t + grenadeCooldown;
        ++stats().grenadesThrown;
        return true;
    }
    nextGrenade_ = t + 1.0;  // no clear arc from here: look again in a moment
    return false;
}

// ---------------------------------------------------------------- damage and death

void Soldier::Damage(float amount) {
    takeDamage(amount, false);
}

void Soldier::Damage1(float amount) {
    // The weapon kit marks the player's bullets and blows; its grenades come unmarked.
    takeDamage(amount, hitIsPlayers(context()), nullptr, context().hitImpact());
}

void Soldier::takeDamage(float amount, bool byPlayer, const glm::vec3* from,
                         const HitImpact& impact) {
    if (removed_ || !(amount > 0)) return;
    if (alive()) {
        if (from && shield && shieldsBlock) {
            glm::vec3 d = *from - object().position();
            d.y = 0;
            if (glm::length(d) > 0.01f &&
                glm::dot(glm::normalize(d), object().forward()) > std::cos(glm::radians(50.0f)))
                amount *= 0.5f;
        }
        health -= amount;
    }
    hooks().damaged(*this, byPlayer);
    if (!alive()) return;
    if (health <= 0) {
        die(impact);
        return;
    }
    if (from && !targetVisible_) {
        // Shot from out of sight: look that way at once.
        lastSeen_ = *from;
        lastSeenAt_ = now();
        nextPerception_ = now();
    }
}

void Soldier::die(const HitImpact& impact) {
    stopWalking();
    setCrouched(false);
    setState(SoldierState::Die);
    diedAt_ = now();
    ++stats().deaths;
    target_ = nullptr;
    targetVisible_ = false;
    Navigation* nav = nav_;
    onDisable();
    if (body_) body_->setEnabled(false);
    // The body stays where it fell as its own object; the soldier itself goes soon after.
    GameObject* parent = object().parent();
    GameObject* body = nullptr;
    if (auto* figure = object().getComponentInChildren<SoldierFigure>()) {
        GameObject& f = figure->object();
        // A figure with a ragdoll falls from the pose it has now, pushed by the killing hit;
        // one without (or one that can not fall) is tipped over where it stood.
        Ragdoll* ragdoll = nullptr;
        if (f.getComponent<Ragdoll>()) {
            body = runtime().instantiate(f, f.position(), f.rotation(), parent);
            body->name = "Soldier_Ragdoll";  // already, for what it may log
            ragdoll = body->getComponent<Ragdoll>();
            if (!ragdoll->fall(velocity_, impact)) ragdoll = nullptr;
        }
        if (!ragdoll) {
            const glm::quat fallen =
                object().rotation() * glm::angleAxis(glm::radians(-90.0f), glm::vec3(1, 0, 0));
            const glm::vec3 at = object().position() + glm::vec3(0.0f, 0.2f, 0.0f);
            if (body)
                body->setPositionAndRotation(at, fallen);
            else
                body = runtime().instantiate(f, at, fallen, parent);
        }
        ragdoll_ = ragdoll;
        f.setActive(false);
    } else {
        body = runtime().createObject("Soldier_Ragdoll", parent);
        body->setPosition(object().position());
    }
    body->name = "Soldier_Ragdoll";
    if (nav) nav->addBody(body);
}

void Soldier::removeBody() {
    removed_ = true;
    // The body lies still from now on, as it fell.
    if (Ragdoll* r = ragdoll_.get()) r->stop();
    hooks().removed(*this);
    runtime().destroy(&object());
}

// ---------------------------------------------------------------- explosions

void explode(const Context& context, const glm::vec3& centre, float radius, float damage) {
    if (!(radius > 0) || !(damage > 0)) return;
    std::vector<GameObject*> struck;
    for (Collider* c : Physics(context).overlapSphere(centre, radius)) {
        GameObject* o = &c->object();
        if (Soldier* s = soldierOf(o)) o = &s->object();
        if (std::find(struck.begin(), struck.end(), o) == struck.end()) struck.push_back(o);
    }
    for (GameObject* o : struck) {
        const float d = glm::distance(centre, o->position());
        const float amount = damage * std::clamp(1.0f - d / radius, 0.2f, 1.0f);
        glm::vec3 away = o->position() - centre;
        away = glm::length(away) > 1e-3f ? glm::normalize(away) : glm::vec3(0, 1, 0);
        const HitImpact push{HitImpact::Kind::Blast, centre,
                             (away + glm::vec3(0, 0.5f, 0)) * amount * kBlastImpulsePerDamage};
        if (Soldier* s = o->getComponent<Soldier>())
            s->takeDamage(amount, false, &centre, push);
        else
            sendMessageUpwards(o, "Damage", amount);
    }
}

}  // namespace dusk
