// The player controller.
#include "game/player/playercontroller.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <glm/geometric.hpp>
#include <glm/gtc/constants.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/context.h"
#include "engine/core/log.h"
#include "engine/core/prefs.h"
#include "engine/core/random.h"
#include "engine/core/runtime.h"
#include "engine/input/input.h"
#include "engine/kit/grenade.h"
#include "engine/render/render_components.h"
#include "engine/ui/graphic.h"
#include "game/level/enemy_hooks.h"
#include "game/level/game_manager.h"
#include "game/level/level_controller.h"
#include "game/level/scenes.h"
#include "game/player/combat_feedback.h"
#include "game/progress/guns.h"
#include "game/progress/pref_keys.h"

namespace duskline {
namespace {

// Unit length, or zero for a vector too short to have a direction (no input).
glm::vec3 normalised(glm::vec3 v) {
    const float len = glm::length(v);
    return len > 1e-5f ? v / len : glm::vec3(0.0f);
}

// Compares the clips the two references resolve to, so separate references to one clip count as
// the same.
bool sameClip(const dusk::AssetRef<dusk::AudioClip>& a, const dusk::AssetRef<dusk::AudioClip>& b) {
    return a.get() == b.get();
}

// Accepts a null object, and leaves one alone that already has the wanted state, so repeated calls
// cause no needless activation.
void setShown(dusk::GameObject* o, bool on) {
    if (o && o->activeSelf() != on) o->setActive(on);
}

// The colour the view reddens to while the player dies.
constexpr glm::vec4 kDeathRed{0.6f, 0.0f, 0.0f, 0.85f};
// Where the view ends up on the ground: eye height over the player's feet, and how far it
// has rolled over to one side.
constexpr float kFallenEyeHeight = 0.35f;
constexpr float kFallenRollDegrees = 72.0f;
constexpr float kFallenPitchDegrees = -12.0f;
// A soldier's fatal shot turns the falling view to him this fast (seconds), so the player
// sees who it was before he lies on his side.
constexpr float kTurnToKillerSeconds = 0.4f;
// ...and lifts it a little, so that he stands below the death notice across the middle.
constexpr float kKillerLiftDegrees = -7.0f;

void setText(dusk::GameObject* o, const char* path, const char* text) {
    dusk::GameObject* at = o ? o->find(path) : nullptr;
    if (auto* t = at ? at->getComponent<dusk::Text>() : nullptr) t->text = text;
}

// Shows a notice at full strength (a fade of an earlier showing is ended).
void showFaded(dusk::GameObject* notice) {
    if (!notice) return;
    notice->setActive(true);
    for (dusk::Graphic* g : notice->getComponentsInChildren<dusk::Graphic>()) g->setFadeAlpha(1.0f);
}

// Lets a notice fade out over real time, so a pause does not hold it on screen.
void fadeOut(dusk::GameObject* notice, float seconds) {
    if (!notice) return;
    for (dusk::Graphic* g : notice->getComponentsInChildren<dusk::Graphic>())
        g->crossFadeAlpha(0.0f, seconds, /*ignoreTimeScale=*/true);
}

}  // namespace

void playercontroller::fields(dusk::FieldVisitor& v) {
    v("spawning", spawning);
    v("CF2", CF2);
    v("once", once);
    v("respondstoInput", respondstoInput);
    v("mycamera", mycamera);
    v("jumpHeight", jumpHeight);
    v("jumpinterval", jumpinterval);
    v("nextjump", nextjump);
    v("maxhitpoints", maxhitpoints);
    v("hitpoints", hitpoints);
    v("Hunger", Hunger);
    v("Hunger_time", Hunger_time);
    v("healthtext", healthtext);
    v("hurtsounds", hurtsounds);
    v("painflashtexture", painflashtexture);
    v("recoilCamera", recoilCamera);
    v("gravity", gravity);
    v("normalspeed", normalspeed);
    v("runspeed", runspeed);
    v("crouchspeed", crouchspeed);
    v("crouchHeight", crouchHeight);
    v("crouching", crouching);
    v("normalHeight", normalHeight);
    v("camerahighposition", camerahighposition);
    v("cameralowposition", cameralowposition);
    v("dampTime", dampTime);
    v("climbspeed", climbspeed);
    v("myAudioSource", myAudioSource);
    v("myAudioSource2", myAudioSource2);
    v("walkloop", walkloop);
    v("runloop", runloop);
    v("crouchloop", crouchloop);
    v("climbloop", climbloop);
    v("jumpclip", jumpclip);
    v("landclip", landclip);
    v("pickup", pickup);
    v("voices", voices);
    v("falldamage", falldamage);
    v("falltreshold", falltreshold);
    v("weaponroot", weaponroot);
    v("head", head);
    v("mask", mask);
    v("deathNotice", deathNotice);
    v("respawnNotice", respawnNotice);
}

// Collects every problem rather than stopping at the first. The parent matters because die_on()
// destroys it to remove the whole rig, and update() reaches the HUD through it.
void playercontroller::validate(std::vector<std::string>& problems) const {
    if (!mycamera) problems.push_back("mycamera: no view camera");
    if (!object().getComponent<dusk::CharacterController>())
        problems.push_back("the player object has no CharacterController");
    if (!object().parent())
        problems.push_back("the player object must be a child of the rig's root");
    if (hurtsounds.size() < 2)
        problems.push_back("hurtsounds: fewer than two clips, so no hurt sound plays");
}

// The "Tutorial" message goes to startTutorial, not to the Tutorial() sequence itself.
void playercontroller::declareMessages(dusk::MessageTable& t) {
    t.on("Damage", &playercontroller::Damage);
    t.on("Hunger_timer", &playercontroller::Hunger_timer);
    t.on("Tutorial", &playercontroller::startTutorial);
}

// ---------------------------------------------------------------- set-up

void playercontroller::awake() {
    reference = context().runtime().createObject("reference", &object());
    if (dusk::GameObject* w = weaponroot.get()) weaponanimator = w->getComponent<dusk::Animator>();
    if (dusk::GameObject* h = head.get()) headanimator = h->getComponent<dusk::Animator>();
    controller = object().getComponent<dusk::CharacterController>();
    rotatescript = object().getComponent<dusk::LookRotator>();
    inventory = object().getComponent<dusk::WeaponInventory>();
    const std::string scene = activeSceneName();
    kind_ = isStoryScene(scene)        ? SceneKind::Story
            : isTeamBattleScene(scene) ? SceneKind::Battle
                                       : SceneKind::Other;
    nightRules_ = hasNightRules(scene);
    if (nightRules_) hungertimeintervel = 1.5 - double(GameManager::Instance().CurrentLevel / 100);
    // The list a hit looks through for a grenade's blast is made now, not at the first hit
    // in the middle of play.
    (void)context().runtime().liveList<dusk::Grenade>();
    // The spawner makes the new player while the one who died is still on his way out.
    if (kind_ == SceneKind::Battle)
        for (const playercontroller* other : context().runtime().liveList<playercontroller>())
            if (other != this && !other->once) respawned_ = true;
}

void playercontroller::start() {
    GameManager& gm = GameManager::Instance();
    gm.GameStatusOn = 0;
    gm.reloading = false;  // a reload cut short by the last death does not hold the guns
    if (nightRules_) {
        if (auto* box = object().getComponent<dusk::BoxCollider>(); box && controller)
            controller->ignoreCollision(box);
        Hunger_time = 100;
        armHunger();
    }
    speed = normalspeed;
    if (dusk::Image* pain = painflashtexture.get()) pain->setFadeAlpha(0.0f);
    painTarget_ = 0.0f;
    cameranextposition = camerahighposition;
    setShown(deathNotice.get(), false);
    setShown(respawnNotice.get(), false);
    if (respawned_) startSequence(showRespawn());
    // Hunger is a rule of the night scene only.
    if (dusk::Image* bar = Hunger.get(); bar && !nightRules_)
        if (dusk::GameObject* holder = bar->object().parent()) holder->setActive(false);
}

void playercontroller::onEnable() {
    // Hiding the rig (a scripted scene) cancels its repeating calls: hunger goes on once
    // the player is back, from where it was.
    if (started() && nightRules_) armHunger();
    // The eight seconds that re-arm the low-health voice stopped with the rig as well, and
    // so did a death under way: it starts again, or the player would stay half dead.
    healthcall = true;
    if (started() && !once) startSequence(die_on());
}

// Both start() and onEnable() come here; the isInvoking() test keeps a second timer from doubling
// the hunger rate. An interval of zero or less arms nothing. The first step comes after one full
// interval, not at once.
void playercontroller::armHunger() {
    // The hunger step runs once per interval of game time, so it holds while paused.
    if (hungertimeintervel > 0.0 && !isInvoking())
        invokeRepeating([this] { Hunger_timer(); }, float(hungertimeintervel),
                        float(hungertimeintervel));
}

// ---------------------------------------------------------------- every frame

void playercontroller::movementLoop(const dusk::AssetRef<dusk::AudioClip>& clip) {
    // Called on every moving frame, so a loop that already plays the right clip is left to run;
    // restarting it each time would stutter.
    dusk::AudioSource* s = myAudioSource.get();
    if (!s) return;
    // A new clip replaces the one playing, from its start.
    if (!sameClip(s->clip, clip)) {
        s->stop();
        s->clip = clip;
    }
    if (!s->isPlaying()) {
        s->loop = true;
        s->play();
    }
}

void playercontroller::setAnimators(bool grounded, float dt) {
    // The length covers all three axes, so falling or climbing raises the animators' "speed" as
    // walking does.
    const float moving = glm::length(localvelocity);
    for (dusk::Animator* a : {weaponanimator.get(), headanimator.get()}) {
        if (!a) continue;
        a->setBool("grounded", grounded);
        a->setFloat("speed", moving, dampTime, 0.1f);
    }
    (void)dt;
}

// What the steps of one frame read: the controls, the time, and the capsule as the frame
// found it (after the display and the heading, before anything moves).
struct playercontroller::Frame {
    const dusk::Input* input;
    float dt;
    double now;
    float h, v;     // the sticks' "Horizontal" and "Vertical"
    bool grounded;  // the capsule on the ground as the frame began
    float moving;   // the capsule's speed over the ground speed of the last frame
    bool held(const char* n) const { return input && input->held(n); }
    bool pressed(const char* n) const { return input && input->pressed(n); }
};

// The frame, step by step in its fixed order.
void playercontroller::update() {
    const dusk::Input* input = context().input();
    hideTouchControlsOnDesktop(input);
    showDisplayParts();                // 1
    takeHeading();                     // 2
    const Frame f = readFrame(input);  // 3
    // 4 on a ladder, else 5 walking.
    if (climbladder && !f.grounded && canclimb)
        climbLadder(f);
    else
        walk(f);
    checkDeath();                    // 6
    followCameraHeight(f.dt);        // 7, 9
    setAnimators(f.grounded, f.dt);  // 8
    moveAndLand(f);                  // 10-11
    showHealthAndPain();             // 12
    lowHealthVoice();                // 13
}

void playercontroller::hideTouchControlsOnDesktop(const dusk::Input* input) {
    // The on-screen sticks and buttons are for phones; a desktop plays with its own devices
    // (kept so whatever a level controller shows).
    if (input && input->platform() == dusk::Platform::Desktop)
        if (dusk::GameObject* touch = CF2.get())
            if (dusk::GameObject* controls = touch->child(0); controls && controls->activeSelf())
                controls->setActive(false);
}

void playercontroller::showDisplayParts() {
    // 1. Display parts: the HUD and the touch controls show while play runs.
    const bool show = GameManager::Instance().GameStatusOn != 1;
    if (int(show) != lastShown_) {
        lastShown_ = int(show);
        if (dusk::GameObject* root = object().parent()) {
            setShown(root->child(1), show);
            if (dusk::GameObject* touch = root->child(2)) setShown(touch->child(0), show);
        }
    }
}

void playercontroller::takeHeading() {
    // 2. Heading from the view camera's yaw.
    if (dusk::GameObject* cam = mycamera.get()) {
        const glm::vec3 f = cam->forward();
        const float yaw = std::atan2(f.x, f.z);
        if (dusk::GameObject* ref = reference.get()) {
            ref->setRotation(glm::angleAxis(yaw, glm::vec3(0, 1, 0)));
            forward = ref->forward();
        } else {
            forward = glm::vec3(std::sin(yaw), 0.0f, std::cos(yaw));
        }
    }
    right = glm::vec3(forward.z, 0.0f, -forward.x);
}

playercontroller::Frame playercontroller::readFrame(const dusk::Input* input) {
    // 3. Input and the capsule's velocity in the player's own frame.
    const dusk::Time& time = context().runtime().time();
    dusk::CharacterController* cc = controller.get();
    auto axis = [&](const char* n) { return input ? input->axis(n) : 0.0f; };
    const glm::vec3 velocity = cc ? cc->velocity() : glm::vec3(0.0f);
    localvelocity = glm::inverse(object().rotation()) * velocity;
    const float moving = speed > 0.0f ? glm::length(localvelocity) / speed : 0.0f;
    return Frame{input,
                 time.deltaTime,
                 time.time,
                 axis("Horizontal"),
                 axis("Vertical"),
                 cc && cc->isGrounded(),
                 moving};
}

void playercontroller::climbLadder(const Frame& f) {
    // 4. On a ladder.
    if (dusk::WeaponInventory* inv = inventory.get()) inv->hideWeapons = true;
    crouching = false;
    airTime = 0.0f;
    if (f.moving >= 0.1f)
        movementLoop(climbloop);
    else if (dusk::AudioSource* s = myAudioSource.get())
        s->stop();
    const glm::vec3 d = ladderposition - object().position();
    addVector = glm::length(d) > 0.05f ? glm::normalize(d) : glm::vec3(0.0f);
    if (dusk::LookRotator* look = rotatescript.get()) {
        look->climbing = true;
        look->ladderFacing = ladderforward;
    }
    targetDirection = normalised(climbdirection * f.v) + addVector;
    moveDirection = targetDirection * climbspeed;
}

void playercontroller::walk(const Frame& f) {
    // 5. Walking.
    if (dusk::WeaponInventory* inv = inventory.get()) inv->hideWeapons = false;
    if (dusk::LookRotator* look = rotatescript.get()) look->climbing = false;
    targetDirection = normalised(right * f.h + forward * f.v);
    targetVelocity = targetDirection;
    if (f.grounded) {
        onGround(f);
    } else {
        airTime += f.dt;
        moveDirection.y -= gravity * f.dt;
        nextjump = float(f.now) + jumpinterval;
        if (dusk::AudioSource* s = myAudioSource.get()) s->pause();
    }
    // Run gate: forward only, "Fire2" held, standing.
    const bool run = localvelocity.z > 0.5f && f.held("Fire2") && canrun && canrun2;
    speed = run ? runspeed : crouching ? crouchspeed : normalspeed;
    running = run;
    // The dead do not walk: only gravity moves the body while it falls.
    if (respondstoInput && once) {
        targetVelocity *= speed;
        moveDirection.x = targetVelocity.x;
        moveDirection.z = targetVelocity.z;
    } else {
        moveDirection.x = moveDirection.z = 0.0f;
    }
}

void playercontroller::onGround(const Frame& f) {
    // 5.3. On the ground: crouching and the capsule's height, the jump, the step sounds.
    airTime = 0.0f;
    if (f.pressed("Crouch")) crouchcheck();
    const float H = crouching ? crouchHeight : normalHeight;
    if (dusk::CharacterController* cc = controller.get()) {
        cc->setCentre(glm::vec3(0.0f, H * 0.5f, 0.0f));
        cc->setHeight(H);
    }
    canrun = canrun2 = canclimb = !crouching;
    cameranextposition = crouching ? cameralowposition : camerahighposition;
    const bool jump = f.held("Jump") && f.now > double(nextjump);
    if (jump) {
        moveDirection.y = jumpHeight;
        nextjump = float(f.now) + jumpinterval;
        if (dusk::AudioSource* s = myAudioSource.get(); s && jumpclip) s->playOneShot(jumpclip);
        if (crouching) crouchcheck();
    }
    for (dusk::Animator* a : {weaponanimator.get(), headanimator.get()})
        if (a) a->setBool("jump", jump);
    stepSounds(f.moving);
}

void playercontroller::stepSounds(float moving) {
    // The loop of the gait of the last frame's speed; paused when standing still.
    if (moving >= 0.1f) {
        dusk::AudioSource* s = myAudioSource.get();
        dusk::AssetRef<dusk::AudioClip> clip = s ? s->clip : walkloop;
        if (speed == runspeed) {
            if (sameClip(clip, walkloop) || sameClip(clip, crouchloop)) clip = runloop;
        } else if (speed != crouchspeed) {
            clip = walkloop;
        } else if (sameClip(clip, walkloop) || sameClip(clip, runloop)) {
            clip = crouchloop;
        }
        movementLoop(clip);
    } else if (dusk::AudioSource* s = myAudioSource.get()) {
        s->pause();
    }
}

void playercontroller::checkDeath() {
    // 6. Death, once per life.
    if (hitpoints <= 0.0f && once) {
        once = false;
        stopVoice(12);
        playVoice(7);
        startSequence(die_on());
    }
}

void playercontroller::followCameraHeight(float dt) {
    // 7, 9. The camera eases to its standing or crouching height; while dying the fall
    // moves the view instead.
    dusk::GameObject* cam = mycamera.get();
    if (cam && once) {
        cameranewpositionY = std::lerp(cam->localPosition.y(), cameranextposition,
                                       std::clamp(dt * 4.0f, 0.0f, 1.0f));
        cameranewposition =
            glm::vec3(cam->localPosition.x(), cameranewpositionY, cam->localPosition.z());
        cam->localPosition = cameranewposition;
    }
}

void playercontroller::moveAndLand(const Frame& f) {
    // 10-11. Move, then the sounds of leaving and reaching the ground.
    dusk::CharacterController* cc = controller.get();
    if (!cc) return;
    cc->move(moveDirection * f.dt);
    const bool nowGrounded = cc->isGrounded();
    if (prevGrounded && !nowGrounded) {
        if (dusk::AudioSource* s = myAudioSource2.get(); s && jumpclip) s->playOneShot(jumpclip);
    } else if (!prevGrounded && nowGrounded) {
        if (airTime > falltreshold) hurt(airTime * falldamage * 2.0f, Harm::Fall);
        dusk::AudioSource* loop = myAudioSource.get();
        if ((!loop || !loop->isPlaying()) && f.now > double(nextcheck))
            if (dusk::AudioSource* s = myAudioSource2.get(); s && landclip)
                s->playOneShot(landclip);
        nextcheck = float(f.now) + 0.8f;
    }
    prevGrounded = nowGrounded;
}

void playercontroller::showHealthAndPain() {
    // 12. Health bar and pain overlay.
    if (dusk::Image* bar = healthtext.get()) bar->setFillAmount(hitpoints / 100.0f);
    // The fade is asked for when the health it follows changes: asked for again every frame
    // it would start over in every frame and never get anywhere.
    if (dusk::Image* pain = painflashtexture.get()) {
        const float target = std::clamp(1.0f - hitpoints / 100.0f, 0.0f, 1.0f);
        if (target != painTarget_) {
            painTarget_ = target;
            pain->crossFadeAlpha(target, 0.5f);
        }
    }
}

void playercontroller::lowHealthVoice() {
    // 13. The low-health voice of the story scene, at most every 8 seconds.
    if (hitpoints < 25.0f && healthcall && nightRules_) {
        healthcall = false;
        playVoice(12);
        startSequence(ammovoice());
    }
}

void playercontroller::crouchcheck() {
    const glm::vec3 p = object().position();
    // The player's own capsule is not in the way: a ray does not hit a shape it starts in.
    if (!dusk::Physics(context()).raycast(p, glm::vec3(0, 1, 0), 2.2f,
                                          dusk::LayerMask(std::uint32_t(mask))))
        crouching = !crouching;
}

// ---------------------------------------------------------------- damage and death

void playercontroller::Damage(float damage) {
    hurt(damage, grenadeBlastHere(damage) ? Harm::Grenade : Harm::EnemyFire);
}

// A grenade's blast hands the player the share of its damage that his distance from it
// gives; enemy fire never comes in exactly that amount.
bool playercontroller::grenadeBlastHere(float damage) const {
    const glm::vec3 at = object().position();
    for (const dusk::Grenade* g : context().runtime().liveList<dusk::Grenade>()) {
        if (!g->exploded) continue;
        const float r = std::max(g->radius, 0.01f);
        const float share =
            std::clamp(1.0f - glm::length(at - g->object().position()) / r, 0.0f, 1.0f);
        if (share > 0.0f && std::fabs(g->damage * share - damage) <= 1e-3f * g->damage) return true;
    }
    return false;
}

void playercontroller::hurt(float damage, Harm harm) {
    if (!std::isfinite(damage)) return;
    // A falling body's view is the death sequence's to move, not the recoil's.
    if (dusk::GameObject* cam = recoilCamera.get(); cam && once)
        dusk::sendMessage(cam, "dorecoil", damage / 3.0f);
    if (hitpoints > 0.0f && damage > 0.0f) harm_ = harm;
    dusk::AudioSource* loop = myAudioSource.get();
    const std::size_t n = hurtsounds.size();
    // Two clips at least: the one just played waits in slot 0 and is never drawn next.
    if ((!loop || !loop->isPlaying()) && hitpoints > 0.0f && n >= 2) {
        const std::size_t a = std::size_t(context().random().range(1, int(n)));
        if (dusk::AudioSource* s = myAudioSource2.get(); s && hurtsounds[a]) {
            s->pitch = 0.9f + 0.1f * context().random().value();
            s->playOneShot(hurtsounds[a]);
        }
        std::swap(hurtsounds[a], hurtsounds[0]);
    }
    // Health stays within 0..maximum: a dead player's bar reads empty, never negative.
    hitpoints = std::clamp(hitpoints - damage, 0.0f, std::max(maxhitpoints, hitpoints));
}

dusk::Sequence playercontroller::die_on() {
    if (dusk::GameObject* cam = mycamera.get())
        if (auto* fx = cam->getComponent<dusk::CameraEffects>()) fx->fadeTo(kDeathRed, 1.0f);
    GameManager::Instance().GameStatusOn = 1;
    if (dusk::GameObject* arms = object().childAt({0, 0, 0})) arms->setActive(false);
    // The player sees what killed him and goes down; the look is no longer his.
    const auto* feedback = object().getComponent<CombatFeedback>();
    switch (harm_) {
        case Harm::EnemyFire:
            if (feedback && *feedback->shooterName()) {
                char line[64];
                std::snprintf(line, sizeof line, "Shot by %s", feedback->shooterName());
                showDeathNotice("KILLED IN ACTION", line);
            } else {
                showDeathNotice("KILLED IN ACTION", "Shot by an enemy soldier");
            }
            break;
        case Harm::Grenade:
            showDeathNotice("KILLED IN ACTION", "Caught in a grenade blast");
            break;
        case Harm::Fall:
            showDeathNotice("YOU DIED", "The fall was too high");
            break;
    }
    if (dusk::LookRotator* look = rotatescript.get()) look->setEnabled(false);
    startSequence(fallDown());
    co_await dusk::waitRealSeconds(kDeathSeconds);
    if (kind_ == SceneKind::Battle) {
        if (dusk::GameObject* s = spawning.get()) dusk::sendMessage(s, "another");
        if (LevelController* lc = teamController(context().runtime())) lc->countTeamKill(false);
    } else if (kind_ == SceneKind::Story) {
        GameManager::Instance().GameLoose(0);
    }
    dusk::Log::info("Player down");
    // In a battle the new player's view follows at once; elsewhere the level's panel comes
    // later, and the fallen view stays on screen until then instead of a black one.
    if (kind_ != SceneKind::Battle) keepFallenView();
    if (dusk::GameObject* root = object().parent()) context().runtime().destroy(root);
}

// The view drops to the ground and rolls over to one side, faster and faster, within the
// death sequence's wait; shot dead by a soldier, it first turns quickly to face him.
dusk::Sequence playercontroller::fallDown() {
    dusk::GameObject* cam = mycamera.get();
    if (!cam) co_return;
    const glm::vec3 from = cam->localPosition.value();
    const glm::quat look = cam->localRotation.value();
    // The turn is about the world's up, worked in the camera's parent frame, which holds
    // still now that the look is no longer the player's.
    const glm::quat parent = cam->parent() ? cam->parent()->rotation() : glm::quat(1, 0, 0, 0);
    float turn = 0.0f;
    if (const auto* fb = object().getComponent<CombatFeedback>();
        fb && harm_ == Harm::EnemyFire && *fb->shooterName()) {
        const glm::vec3 ahead = cam->rotation() * glm::vec3(0, 0, 1);
        const glm::vec3 to = fb->shooterPoint() - cam->position();
        if (std::abs(to.x) + std::abs(to.z) > 1e-3f &&
            std::abs(ahead.x) + std::abs(ahead.z) > 1e-3f)
            turn = std::remainder(std::atan2(to.x, to.z) - std::atan2(ahead.x, ahead.z),
                                  2.0f * glm::pi<float>());
    }
    // Over to the side the body was moving to (no draw from the game's random source, which
    // would change what every later draw of a replayed run gives).
    const float side = localvelocity.x < 0.0f ? -1.0f : 1.0f;
    const double begin = context().time().unscaledTime;
    for (;;) {
        const float t =
            std::clamp(float((context().time().unscaledTime - begin) / kDeathSeconds), 0.0f, 1.0f);
        const float e = t * t;
        const float u = std::clamp(
            float((context().time().unscaledTime - begin) / kTurnToKillerSeconds), 0.0f, 1.0f);
        const float ease = u * u * (3.0f - 2.0f * u);
        const glm::quat turned =
            glm::inverse(parent) * glm::angleAxis(turn * ease, glm::vec3(0, 1, 0)) * parent;
        const float lift = turn != 0.0f ? kKillerLiftDegrees * ease : 0.0f;
        cam->localPosition = glm::vec3(from.x, std::lerp(from.y, kFallenEyeHeight, e), from.z);
        cam->localRotation =
            turned * look *
            glm::angleAxis(glm::radians(kFallenPitchDegrees * e + lift), glm::vec3(1, 0, 0)) *
            glm::angleAxis(glm::radians(side * kFallenRollDegrees * e), glm::vec3(0, 0, 1));
        if (t >= 1.0f) co_return;
        co_await dusk::nextFrame();
    }
}

// A camera of its own where the player's eye came to rest, reddened as it was.
void playercontroller::keepFallenView() {
    dusk::GameObject* cam = mycamera.get();
    const auto* eye = cam ? cam->getComponent<dusk::Camera>() : nullptr;
    if (!eye) return;
    dusk::GameObject* view = context().runtime().createObject("FallenView");
    view->setPosition(cam->position());
    view->setRotation(cam->rotation());
    auto* c = view->addComponent<dusk::Camera>();
    c->fieldOfView = eye->fieldOfView;
    c->nearClip = eye->nearClip;
    c->farClip = eye->farClip;
    c->clearFlags = eye->clearFlags;
    c->backgroundColor = eye->backgroundColor;
    c->depth = eye->depth;
    c->cullingMask = eye->cullingMask;
    auto* fx = view->addComponent<dusk::CameraEffects>();
    fx->fadeColor = kDeathRed;
    if (const auto* was = cam->getComponent<dusk::CameraEffects>()) fx->fadeColor = was->fadeColor;
    fx->fadeTo(kDeathRed, 0.2f);
    view->addComponent<dusk::AudioListener>();
}

void playercontroller::showDeathNotice(const char* title, const char* cause) {
    dusk::GameObject* notice = deathNotice.get();
    if (!notice) return;
    setText(notice, "Title", title);
    setText(notice, "Cause", cause);
    showFaded(notice);
}

dusk::Sequence playercontroller::showRespawn() {
    dusk::GameObject* notice = respawnNotice.get();
    showFaded(notice);
    co_await dusk::waitRealSeconds(1.6);
    fadeOut(notice, 0.8f);
    co_await dusk::waitRealSeconds(0.8);
    setShown(respawnNotice.get(), false);
}

// The loss panel follows a starved player's last hunger step; the notice is gone by then.
dusk::Sequence playercontroller::hideStarvedNotice() {
    co_await dusk::waitRealSeconds(1.3);
    fadeOut(deathNotice.get(), 0.5f);
    co_await dusk::waitRealSeconds(0.5);
    setShown(deathNotice.get(), false);
}

// Only re-arms the low-health voice; update() plays it. The wait is in game time, unlike the one
// in die_on().
dusk::Sequence playercontroller::ammovoice() {
    co_await dusk::waitSeconds(8.0);
    healthcall = true;
}

// The second of delay comes before the tip and the pause. Story scenes show the tip without asking
// a team controller to pause.
dusk::Sequence playercontroller::Tutorial() {
    co_await dusk::waitSeconds(1.0);
    if (dusk::GameObject* touch = CF2.get())
        if (dusk::GameObject* tip = touch->childAt({0, 1, 3})) tip->setActive(true);
    if (kind_ != SceneKind::Story)
        if (dusk::GameObject* c = teamControllerObject(context().runtime()))
            dusk::sendMessage(c, "PauseGamewithoutstatus");
}

// ---------------------------------------------------------------- story scene

void playercontroller::Hunger_timer() {
    Hunger_time -= 1;
    if (dusk::Image* bar = Hunger.get()) bar->setFillAmount(float(Hunger_time) / 100.0f);
    if (Hunger_time <= 0) {
        // Starved once: the loss is reported once, not again at every later step.
        cancelAllInvokes();
        showDeathNotice("YOU STARVED", "Eat at the food points before the hunger bar runs out");
        startSequence(hideStarvedNotice());
        GameManager::Instance().GameLoose(0);
    }
}

void playercontroller::onTriggerEnter(dusk::Collider& other) {
    if (!nightRules_) return;
    dusk::GameObject& item = other.object();
    const std::string& tag = item.tag;
    const bool medic = tag == "Medic", ammo = tag == "Ammo", food = tag == "Food";
    if (!medic && !ammo && !food) return;
    if (item.destroyPending()) return;  // taken already this frame (two colliders)
    if (dusk::AudioSource* s = myAudioSource2.get(); s && pickup) s->playOneShot(pickup);
    if (medic) {
        if (hitpoints < maxhitpoints) {
            hitpoints = std::min(hitpoints + 20.0f, maxhitpoints);
            context().runtime().destroy(&item);
        }
    } else if (ammo) {
        if (dusk::WeaponInventory* inv = inventory.get()) inv->pickAmmo(20);
        context().runtime().destroy(&item);
    } else {
        Hunger_time = std::min(Hunger_time + 50, 100);
        context().runtime().destroy(&item);
        GameManager::Instance().Foodtrigger = true;
    }
}

// ---------------------------------------------------------------- ladders and voices

void playercontroller::onLadder(glm::vec3 position, glm::vec3 facing, glm::vec3 climbDirection) {
    climbladder = true;
    ladderposition = position;
    ladderforward = facing;
    climbdirection = climbDirection;
}

void playercontroller::offLadder() {
    // The next update() takes the walking branch, which brings the weapons back and frees the look
    // from the ladder.
    climbladder = false;
}

// ---------------------------------------------------------------- the kit's guns

std::optional<dusk::FirearmCarrier::Figures> playercontroller::upgradedFigures(
    const dusk::GameObject& arms) const {
    const std::optional<GunFigures> f = duskline::upgradedFigures(arms.name, context().prefs());
    if (!f) return std::nullopt;
    return Figures{f->damage, f->clipSize};
}

std::optional<float> playercontroller::fieldOfView() const {
    return keys::storedFieldOfView(context().prefs());
}

// The index is the child's place under voices, so reordering those children changes which line is
// heard. Without an audio source there, nothing plays.
void playercontroller::playVoice(int index) {
    if (dusk::AudioSource* s = dusk::childAudioSource(voices.get(), std::size_t(index))) s->play();
}

void playercontroller::stopVoice(int index) {
    dusk::AudioSource* s = dusk::childAudioSource(voices.get(), std::size_t(index));
    if (s && s->isPlaying()) s->stop();
}

}  // namespace duskline
