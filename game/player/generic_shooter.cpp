// One first-person firearm.
#include "game/player/generic_shooter.h"

#include "engine/core/context.h"
#include "engine/core/prefs.h"
#include "engine/core/random.h"
#include "engine/core/runtime.h"
#include "engine/input/input.h"
#include "game/level/game_manager.h"
#include "game/level/scenes.h"
#include "game/player/playercontroller.h"
#include "game/progress/guns.h"
#include "game/progress/pref_keys.h"

namespace duskline {

// The component links weaponfirer, playercontrol, cameracontroller and myanimation are not listed
// here: awake() finds them from rayfirer, player, recoilCamera and the arms object itself.
void genericShooter::fields(dusk::FieldVisitor& v) {
    v("normalposition", normalposition);
    v("aimposition", aimposition);
    v("retractPos", retractPos);
    v("aimFOV", aimFOV);
    v("normalFOV", normalFOV);
    v("weaponnormalFOV", weaponnormalFOV);
    v("weaponaimFOV", weaponaimFOV);
    v("speed", speed);
    dusk::gunSoundFields(v, *this);
    v("projectilecount", projectilecount);
    v("inaccuracy", inaccuracy);
    v("spreadNormal", spreadNormal);
    v("spreadAim", spreadAim);
    v("force", force);
    v("damage", damage);
    v("range", range);
    v("recoilFactor", recoilFactor);
    v("fireAnim", fireAnim);
    v("fireAnimSpeed", fireAnimSpeed);
    v("reloadAnim", reloadAnim);
    v("readyAnim", readyAnim);
    v("hideAnim", hideAnim);
    v("shell", shell);
    v("shellPos", shellPos);
    v("shellejectdelay", shellejectdelay);
    v("ammo", ammo);
    v("currentammo", currentammo);
    v("clipSize", clipSize);
    v("muzzle", muzzle);
    v("muzzlesmoke", muzzlesmoke);
    v("clipShell", clipShell);
    v("weaponcamera", weaponcamera);
    v("recoilCamera", recoilCamera);
    v("runXrotation", runXrotation);
    v("runYrotation", runYrotation);
    v("runposition", runposition);
    v("grenadethrower", grenadethrower);
    v("meleeweapon", meleeweapon);
    v("rayfirer", rayfirer);
    v("player", player);
    v("voices", voices);
}

// Adds one message per problem to the list and changes nothing on the gun.
void genericShooter::validate(std::vector<std::string>& problems) const {
    if (!rayfirer || !rayfirer->getComponent<dusk::RayFirer>())
        problems.push_back("rayfirer: no object with a RayFirer");
    if (!player || !player->getComponent<playercontroller>())
        problems.push_back("player: no object with a playercontroller");
    const dusk::ClipPlayer* clips = object().getComponent<dusk::ClipPlayer>();
    if (!clips) {
        problems.push_back("the arms object has no ClipPlayer for its clips");
        // The clip names can only be checked against a ClipPlayer. Leaving here also passes over
        // the clipSize check below, so a magazine problem shows only once the arms have a
        // ClipPlayer.
        return;
    }
    for (const std::string* c : {&fireAnim, &reloadAnim, &readyAnim, &hideAnim})
        if (!clips->findClip(*c))
            problems.push_back("no clip \"" + *c + "\" on the arms' ClipPlayer");
    // A gun known by its arms' name is let off, since awake() looks up upgraded figures by that
    // same name and they replace clipSize.
    if (clipSize < 1 && !gunByArms(object().name))
        problems.push_back("clipSize must be at least 1");
}

void genericShooter::declareMessages(dusk::MessageTable& t) {
    dusk::gunMessages(t, this);
}

// Gives 0 when the arms have no ClipPlayer; reload() then starts both its timers at zero.
float genericShooter::clipLength(const std::string& name) const {
    const dusk::ClipPlayer* clips = myanimation.get();
    return clips ? clips->lengthOf(name) : 0.0f;
}

// ---------------------------------------------------------------- set-up

void genericShooter::awake() {
    // Stored upgrades win over the scene's damage and clipSize, and the magazine starts full at
    // the new size. A gun without figures keeps all three scene values. This has to come before
    // onstart(), which copies damage to the firer.
    if (const std::optional<GunFigures> f = upgradedFigures(object().name, context().prefs())) {
        damage = f->damage;
        clipSize = f->clipSize;
        currentammo = clipSize;
    }
    // Must be settled before start(), which takes normalFOV as the first field of view to aim for.
    if (const std::optional<float> fov = keys::storedFieldOfView(context().prefs()))
        normalFOV = *fov;
    if (dusk::GameObject* f = rayfirer.get()) weaponfirer = f->getComponent<dusk::RayFirer>();
    // The main camera is reached through the player's controller; if a link of that chain is
    // missing, mainCamera_ stays empty.
    if (dusk::GameObject* p = player.get()) {
        playercontrol = p->getComponent<playercontroller>();
        if (playercontroller* pc = playercontrol.get())
            if (dusk::GameObject* cam = pc->mycamera.get())
                mainCamera_ = cam->getComponent<dusk::Camera>();
    }
    myanimation = object().getComponent<dusk::ClipPlayer>();
    if (dusk::GameObject* r = recoilCamera.get())
        cameracontroller = r->getComponent<dusk::CameraPitchRotator>();
    shells_.fill(shell.get());
}

void genericShooter::start() {
    nextField = normalFOV;
    // update() takes weaponnextfield being equal to weaponaimFOV as the sign of aiming, so the gun
    // starts out not aiming.
    weaponnextfield = weaponnormalFOV;
    // Stopped before onstart() hands the clip player to the ready step; the other way round, a
    // clip begun there would be cut off.
    if (dusk::ClipPlayer* a = myanimation.get()) a->stop();
    onstart();
}

void genericShooter::onDestroy() {
    shells_.clear();
}

void genericShooter::onDisable() {
    // Put away or hidden in the middle of an action (a scripted scene hides the rig, a gun
    // is switched away during a throw): the timed steps stop with the object, so what they
    // would have undone at their end is undone now. A reload cut short before its midpoint
    // leaves the magazine as it was; the next one starts afresh.
    if (isreloading) {
        reload_.stop();
        // The stopped timer will not call this any more, so it is called by hand; otherwise the
        // hold would stay on and GameManager would go on showing a reload.
        finishReload();
    }
    if (shellHidden_ >= 0.0) {
        shellHidden_ = -1.0;
        if (dusk::GameObject* c = clipShell.get()) c->setActive(true);
    }
    dusk::cutHandOver(*this);
    Ammocall = true;  // its eight-second re-arm stopped too
}

// Runs from start() and again at each "doNormal", so it must bear being repeated.
void genericShooter::onstart() {
    if (!weaponfirer)
        if (dusk::GameObject* f = rayfirer.get()) weaponfirer = f->getComponent<dusk::RayFirer>();
    // Damage, range, force and ray count reach the firer only here: a change made while the gun is
    // out counts from the next draw. The spread is also written every frame in update().
    if (dusk::RayFirer* f = weaponfirer.get()) {
        f->spread = inaccuracy;
        f->damage = damage;
        f->range = range;
        f->force = force;
        f->rayCount = projectilecount;
    }
    // This gun's ready and reload sounds play at full volume, whatever the scene set.
    if (dusk::AudioSource* s = myAudioSource.get(); s && readySound && !isreloading)
        s->volume = 1.0f;
    dusk::readyStep(*this, inventory, myanimation.get());
}

void genericShooter::doRetract() {
    if (dusk::ClipPlayer* a = myanimation.get()) a->play(hideAnim);
}

// ---------------------------------------------------------------- every frame

void genericShooter::update() {
    dusk::Runtime& rt = context().runtime();
    const float dt = rt.time().deltaTime;
    const dusk::Input* input = rt.context().input();
    dusk::WeaponInventory* inv = inventory.get();
    dusk::ClipPlayer* anim = myanimation.get();
    // Read once, before the steps below, so they all judge the frame by the same answer even if
    // one of them starts a clip.
    const bool animating = anim && anim->isPlaying();
    playercontroller* pc = playercontrol.get();
    const bool playerRunning = pc && pc->running;

    // On their timers: the flash, the cases due now or made last frame, the reload.
    flash_.tick(dt);
    shells_.tick(dt, shellPos.get(), object(), rt.random());
    // Comes ahead of the trigger step, so a reload that ends in this frame has let go of the gun
    // before the trigger is looked at.
    tickReload(dt);

    // 1. Spread.
    if (dusk::RayFirer* f = weaponfirer.get()) f->spread = inaccuracy;
    // 2-8. Reload on request, fields of view, the HUD's magazine count, grenade and melee,
    // then pose and arms rotation; the spread the pose picks is the next frame's.
    if (const std::optional<float> spread = dusk::sharedGunSteps(
            *this, input, inv, animating, playerRunning, mainCamera_.get(), weaponcamera.get(),
            {wantedrotation, nextField, weaponnextfield, recoil}, rt.time().timeSinceLevelLoad, dt,
            [this] { playVoice(2); }))
        inaccuracy = *spread;

    // 9-10. Empty magazine (the click when dry, else a reload), then the trigger; the
    // crosshair hides while aiming and reloading.
    dusk::magazineAndTrigger(*this, input, inv, weaponnextfield == weaponaimFOV);
    // 11. Low-ammunition voice of the night scene.
    dusk::lowAmmunitionCall(*this, hasNightRules(activeSceneName()));
}

// ---------------------------------------------------------------- actions

void genericShooter::fire() {
    dusk::ClipPlayer* anim = myanimation.get();
    // Any clip still playing refuses the shot, so the fire clip sets the rate of fire: 0.22 s long
    // at speed 1.1, it holds the next shot back for 0.2 s. Neither canfire nor the magazine is
    // checked here; the caller must have done that.
    if (anim && anim->isPlaying()) return;
    dusk::Runtime& rt = context().runtime();
    dusk::kickBack(object(), cameracontroller.get(), recoil * recoilFactor, rt.random(),
                   rt.time().deltaTime);
    flashthemuzzle();
    if (dusk::RayFirer* f = weaponfirer.get()) {
        f->muzzle = muzzle;
        f->fire();
    }
    if (dusk::AudioSource* s = fireAudioSource.get(); s && fireSound) {
        // A random value of 0.5 gives a pitch of 0.95, so repeated shots do not sound identical.
        s->pitch = 0.9f + 0.1f * rt.random().value();
        s->playOneShot(fireSound);
    }
    if (anim) anim->play(fireAnim, fireAnimSpeed);
    currentammo -= 1;
    ++shotsFired;
    ejectshell(shellejectdelay);
    if (currentammo <= 0) reload();
}

void genericShooter::reload() {
    dusk::ClipPlayer* anim = myanimation.get();
    // A refused request is dropped, not kept for later: the caller has to ask again once the clip
    // has ended.
    if ((anim && anim->isPlaying()) || !canreload || isreloading) return;
    dusk::Runtime& rt = context().runtime();
    dusk::reloadCall(*this, hasNightRules(activeSceneName()), rt.random());
    GameManager::Instance().reloading = true;
    // The clip's length times everything: with a 2 s clip the magazine object is hidden for 1 s,
    // the rounds are refilled at the midpoint, and the gun is released at 2 s.
    const float L = clipLength(reloadAnim);
    setreload(L);
    deactivateShell(L * 0.5f);
    if (dusk::AudioSource* s = myAudioSource.get(); s && reloadSound) s->volume = 1.0f;
    dusk::playOnce(myAudioSource.get(), reloadSound);
    if (anim) anim->play(reloadAnim);
}

// The hold put on here is taken off only by finishReload(), so the two must stay paired.
void genericShooter::setreload(float waitTime) {
    dusk::holdForReload(*this, inventory.get(), playercontrol.get(), true);
    reload_.start(waitTime);
}

// Reached from the timer's end in tickReload() or, when the gun is put away early, from
// onDisable(). It does not refill the magazine.
void genericShooter::finishReload() {
    dusk::holdForReload(*this, inventory.get(), playercontrol.get(), false);
    GameManager::Instance().reloading = false;
}

void genericShooter::tickReload(float dt) {
    constexpr double kSlack = 1e-6;  // steps are floats summed up
    // The countdown runs only while the magazine is hidden. Ten steps of 0.1 s may leave a tiny
    // remainder of 1 s instead of zero; without the slack the magazine would come back a frame
    // late.
    if (shellHidden_ >= 0.0 && (shellHidden_ -= dt) <= kSlack) {
        shellHidden_ = -1.0;
        if (dusk::GameObject* c = clipShell.get()) c->setActive(true);
    }
    reload_.tick(
        dt, [this] { dusk::refillMagazine(*this, inventory.get()); }, [this] { finishReload(); });
}

// waitTime must be 0 or more: a negative value means "shown" to tickReload(), which would then
// never bring the object back.
void genericShooter::deactivateShell(float waitTime) {
    if (dusk::GameObject* c = clipShell.get()) c->setActive(false);
    shellHidden_ = waitTime;
}

// Only hands the delay over; the waiting is done by the tick in update(), so it stands still while
// the gun is disabled.
void genericShooter::ejectshell(float waitTime) {
    shells_.eject(waitTime);
}

void genericShooter::flashthemuzzle() {
    flash_.fire(muzzle.get(), muzzlesmoke.get(), context().random());
}

// Only raises Ammocall again; whoever starts this must have lowered it first for the eight seconds
// to keep the call quiet.
dusk::Sequence genericShooter::ammovoice() {
    co_await dusk::waitSeconds(8.0);
    Ammocall = true;
}

// The index must not be negative, as the cast would turn it into a huge one. When no source is
// found, nothing plays.
void genericShooter::playVoice(int index) {
    if (dusk::AudioSource* s = dusk::childAudioSource(voices.get(), std::size_t(index))) s->play();
}

}  // namespace duskline
