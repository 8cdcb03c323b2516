// One first-person firearm.
#include "game/player/generic_shooter.h"

#include "engine/core/context.h"
#include "engine/core/prefs.h"
#include "engine/core/random.h"
#include "engine/core/runtime.h"
#include "engine/input/input.h"
#include "game/frontend/settings_screen.h"
#include "game/level/game_manager.h"
#include "game/level/scenes.h"
#include "game/player/playercontroller.h"
#include "game/progress/pref_keys.h"

namespace duskline {
namespace {

constexpr GunUpgrade kUpgrades[] = {
    {"arms@pistol", "PistolDamage", 1, 10, "PistolClipsize", 2, 10},
    {"arms@smg", "SmgDamage", 2, 20, "SmgClipsize", 5, 15},
    {"arms@PDR", "PDRDamage", 3, 15, "PDRClipsize", 5, 20},
    {"arms@CQ16", "CQ16Damage", 4, 40, "CQ16Clipsize", 2, 5},
    {"arms@AMrifle", "AMrifleDamage", 100, 100, "AMrifleClipsize", 1, 2},
    {"arms@SCrifle", "SCrifleDamage", 5, 50, "SCrifleClipsize", 5, 20},
};

}  // namespace

const GunUpgrade* gunUpgrade(std::string_view objectName) {
    for (const GunUpgrade& u : kUpgrades)
        if (u.objectName == objectName) return &u;
    return nullptr;
}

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

void genericShooter::validate(std::vector<std::string>& problems) const {
    if (!rayfirer || !rayfirer->getComponent<dusk::RayFirer>())
        problems.push_back("rayfirer: no object with a RayFirer");
    if (!player || !player->getComponent<playercontroller>())
        problems.push_back("player: no object with a playercontroller");
    const dusk::ClipPlayer* clips = object().getComponent<dusk::ClipPlayer>();
    if (!clips) {
        problems.push_back("the arms object has no ClipPlayer for its clips");
        return;
    }
    for (const std::string* c : {&fireAnim, &reloadAnim, &readyAnim, &hideAnim})
        if (!clips->findClip(*c))
            problems.push_back("no clip \"" + *c + "\" on the arms' ClipPlayer");
    if (clipSize < 1 && !gunUpgrade(object().name))
        problems.push_back("clipSize must be at least 1");
}

void genericShooter::declareMessages(dusk::MessageTable& t) {
    dusk::gunMessages(t, this);
}

float genericShooter::clipLength(const std::string& name) const {
    const dusk::ClipPlayer* clips = myanimation.get();
    return clips ? clips->lengthOf(name) : 0.0f;
}

// ---------------------------------------------------------------- set-up

void genericShooter::awake() {
    if (const GunUpgrade* u = gunUpgrade(object().name)) {
        const dusk::PrefStore& prefs = context().prefs();
        damage =
            float(dusk::upgradedStat(prefs.getInt(u->damageKey), u->damagePerLevel, u->baseDamage));
        clipSize = dusk::upgradedStat(prefs.getInt(u->clipSizeKey), u->clipPerLevel, u->baseClip);
        currentammo = clipSize;
    }
    const float fov = context().prefs().getFloat(keys::kFieldOfView);
    // The player's own field of view from the settings, when set.
    if (fov >= PlayerSettings::kMinFieldOfView && fov <= PlayerSettings::kMaxFieldOfView)
        normalFOV = fov;
    if (dusk::GameObject* f = rayfirer.get()) weaponfirer = f->getComponent<dusk::RayFirer>();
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
    weaponnextfield = weaponnormalFOV;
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
        finishReload();
    }
    if (shellHidden_ >= 0.0) {
        shellHidden_ = -1.0;
        if (dusk::GameObject* c = clipShell.get()) c->setActive(true);
    }
    dusk::cutHandOver(*this);
    Ammocall = true;  // its eight-second re-arm stopped too
}

void genericShooter::onstart() {
    if (!weaponfirer)
        if (dusk::GameObject* f = rayfirer.get()) weaponfirer = f->getComponent<dusk::RayFirer>();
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
    const float step = speed * dt;
    const dusk::Input* input = rt.context().input();
    dusk::WeaponInventory* inv = inventory.get();
    dusk::ClipPlayer* anim = myanimation.get();
    const bool animating = anim && anim->isPlaying();
    playercontroller* pc = playercontrol.get();
    const bool playerRunning = pc && pc->running;

    // On their timers: the flash, the cases due now or made last frame, the reload.
    flash_.tick(dt);
    shells_.tick(dt, shellPos.get(), object(), rt.random());
    tickReload(dt);

    // 1. Spread.
    if (dusk::RayFirer* f = weaponfirer.get()) f->spread = inaccuracy;
    // 2-4. Reload on request, fields of view, the HUD's magazine count.
    dusk::reloadAndViews(*this, input, inv, mainCamera_.get(), nextField, weaponcamera.get(),
                         weaponnextfield, dt);

    // 5-6. Grenade and melee.
    if (dusk::grenadeThrowDue(input, animating, inv, canfire, rt.time().timeSinceLevelLoad)) {
        playVoice(2);
        startSequence(dusk::handOver(*this, grenadethrower, "throwstuff"));
    }
    if (input && input->held("Melee") && !animating && canfire)
        if (dusk::GameObject* m = meleeweapon.get(); !m || !m->activeSelf())
            startSequence(dusk::handOver(*this, meleeweapon, "melee"));

    // 7-8. Pose and arms rotation; the spread the pose picks is the next frame's.
    if (const std::optional<float> spread =
            dusk::poseArms(*this, object(), playerRunning, dusk::pressedOrAxis(input, "Aim"), step,
                           {wantedrotation, nextField, weaponnextfield, recoil}))
        inaccuracy = *spread;

    // 9-10. Empty magazine (the click when dry, else a reload), then the trigger; the
    // crosshair hides while aiming and reloading.
    dusk::magazineAndTrigger(*this, input, inv, weaponnextfield == weaponaimFOV);
    // 11. Low-ammunition voice of the night scene.
    if (ammo < 40 && Ammocall && hasNightRules(activeSceneName())) {
        Ammocall = false;
        playVoice(11);
        startSequence(ammovoice());
    }
}

// ---------------------------------------------------------------- actions

void genericShooter::fire() {
    dusk::ClipPlayer* anim = myanimation.get();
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
    if ((anim && anim->isPlaying()) || !canreload || isreloading) return;
    dusk::Runtime& rt = context().runtime();
    if (!hasNightRules(activeSceneName()) && rt.random().range(1, 3) == 1) playVoice(1);
    GameManager::Instance().reloading = true;
    const float L = clipLength(reloadAnim);
    setreload(L);
    deactivateShell(L * 0.5f);
    if (dusk::AudioSource* s = myAudioSource.get(); s && reloadSound) s->volume = 1.0f;
    dusk::playOnce(myAudioSource.get(), reloadSound);
    if (anim) anim->play(reloadAnim);
}

void genericShooter::setreload(float waitTime) {
    dusk::holdForReload(*this, inventory.get(), playercontrol.get(), true);
    reload_.start(waitTime);
}

void genericShooter::finishReload() {
    dusk::holdForReload(*this, inventory.get(), playercontrol.get(), false);
    GameManager::Instance().reloading = false;
}

void genericShooter::tickReload(float dt) {
    constexpr double kSlack = 1e-6;  // steps are floats summed up
    if (shellHidden_ >= 0.0 && (shellHidden_ -= dt) <= kSlack) {
        shellHidden_ = -1.0;
        if (dusk::GameObject* c = clipShell.get()) c->setActive(true);
    }
    reload_.tick(
        dt, [this] { dusk::refillMagazine(*this, inventory.get()); }, [this] { finishReload(); });
}

void genericShooter::deactivateShell(float waitTime) {
    if (dusk::GameObject* c = clipShell.get()) c->setActive(false);
    shellHidden_ = waitTime;
}

void genericShooter::ejectshell(float waitTime) {
    shells_.eject(waitTime);
}

void genericShooter::flashthemuzzle() {
    flash_.fire(muzzle.get(), muzzlesmoke.get(), context().random());
}

dusk::Sequence genericShooter::ammovoice() {
    co_await dusk::waitSeconds(8.0);
    Ammocall = true;
}

void genericShooter::playVoice(int index) {
    if (dusk::AudioSource* s = dusk::childAudioSource(voices.get(), std::size_t(index))) s->play();
}

}  // namespace duskline
