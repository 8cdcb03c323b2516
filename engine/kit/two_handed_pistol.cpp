// The two-handed pistol firearm.
#include "engine/kit/two_handed_pistol.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/context.h"
#include "engine/core/random.h"
#include "engine/core/runtime.h"
#include "engine/input/input.h"
#include "engine/kit/camera_pitch_rotator.h"

namespace dusk {

void TwoHandedPistol::fields(FieldVisitor& v) {
    v("normalposition", normalposition);
    v("aimposition", aimposition);
    v("retractPos", retractPos);
    v("runposition", runposition);
    v("runXrotation", runXrotation);
    v("runYrotation", runYrotation);
    v("aimFOV", aimFOV);
    v("normalFOV", normalFOV);
    v("weaponnormalFOV", weaponnormalFOV);
    v("weaponaimFOV", weaponaimFOV);
    v("speed", speed);
    v("spreadNormal", spreadNormal);
    v("spreadAim", spreadAim);
    v("force", force);
    v("range", range);
    v("recoilFactor", recoilFactor);
    v("damage", damage);
    v("ammo", ammo);
    v("currentammo", currentammo);
    v("clipSize", clipSize);
    v("fireAnim", fireAnim);
    v("reloadAnim", reloadAnim);
    v("readyAnim", readyAnim);
    v("hideAnim", hideAnim);
    v("fireAnimSpeed", fireAnimSpeed);
    gunSoundFields(v, *this);
    v("muzzle", muzzle);
    v("secondMuzzle", secondMuzzle);
    v("muzzlesmoke", muzzlesmoke);
    v("shell", shell);
    v("shellPos", shellPos);
    v("clipShell", clipShell);
    v("weaponcamera", weaponcamera);
    v("recoilCamera", recoilCamera);
    v("rayfirer", rayfirer);
    v("player", player);
    v("grenadethrower", grenadethrower);
    v("meleeweapon", meleeweapon);
    v("voices", voices);
}

void TwoHandedPistol::validate(std::vector<std::string>& problems) const {
    if (!rayfirer || !rayfirer->getComponent<RayFirer>())
        problems.push_back("rayfirer: no object with a RayFirer");
    if (!player || !player->getComponent<WeaponInventory>())
        problems.push_back("player: no object with a WeaponInventory");
    const ClipPlayer* clips = object().getComponent<ClipPlayer>();
    // The four names are looked up on this object's own ClipPlayer; without one, each name is
    // reported.
    for (const std::string* c : {&fireAnim, &reloadAnim, &readyAnim, &hideAnim})
        if (!clips || !clips->findClip(*c))
            problems.push_back("no clip \"" + *c + "\" on a ClipPlayer of the arms object");
}

void TwoHandedPistol::declareMessages(MessageTable& t) {
    gunMessages(t, this);
}

void TwoHandedPistol::awake() {
    // The figures the game keeps for this gun, handed in by the body that carries it.
    if (const FirearmCarrier* body = firearmCarrier(player.get())) {
        // Without a carrier, or when it has no figures for this gun, the damage and clip size from
        // the scene stay in force.
        if (const std::optional<FirearmCarrier::Figures> f = body->upgradedFigures(object())) {
            damage = f->damage;
            clipSize = f->clipSize;
        }
        if (const std::optional<float> fov = body->fieldOfView()) normalFOV = *fov;
    }
    // Must follow the upgrade above, so that the magazine starts full at the upgraded size. It
    // also replaces any `currentammo` read from the scene.
    currentammo = clipSize;
    clips_ = object().getComponent<ClipPlayer>();
    // These handles are looked up once and stay empty when the object or component is absent, so
    // later uses test them first.
    if (GameObject* f = rayfirer.get()) firer_ = f->getComponent<RayFirer>();
    if (GameObject* r = recoilCamera.get()) pitch_ = r->getComponent<CameraPitchRotator>();
    if (GameObject* cam = recoilCamera.get()) mainCamera_ = cam->getComponent<Camera>();
    shells_.fill(shell.get());
}

void TwoHandedPistol::start() {
    // Both fields of view begin at their unaimed values. This has to wait until awake() has taken
    // the carrier's field of view into normalFOV.
    nextField_ = normalFOV;
    weaponNextField_ = weaponnormalFOV;
    onstart();
}

void TwoHandedPistol::onstart() {
    // Runs from start() and again through doNormal(). The inventory handle itself is passed here,
    // whereas the other steps get the plain pointer read from it.
    readyStep(*this, inventory_, clips_.get());
}

void TwoHandedPistol::doRetract() {
    if (ClipPlayer* a = clips_.get()) a->play(hideAnim);
}

void TwoHandedPistol::update() {
    Runtime& rt = context().runtime();
    const float dt = rt.time().deltaTime;
    const Input* input = context().input();
    WeaponInventory* inv = inventory_.get();
    ClipPlayer* anim = clips_.get();
    // Sampled once, before the timers and the trigger step, so a clip started later in this frame
    // does not change what sharedGunSteps is told.
    const bool animating = anim && anim->isPlaying();
    const FirearmCarrier* body = firearmCarrier(player.get());
    const bool running = body && body->carrierRunning();
    flash_.tick(dt);
    shells_.tick(dt, shellPos.get(), object(), rt.random());
    // The first callback fills the magazine and shows the clip object that reload() hid; the
    // second releases the hold that reload() took. onDisable() repeats the release and the
    // showing, so a change to what a reload holds or hides must be made in all three places.
    reload_.tick(
        dt,
        [&] {
            refillMagazine(*this, inv);
            if (GameObject* c = clipShell.get()) c->setActive(true);
        },
        [&] { holdForReload(*this, inv, firearmCarrier(player.get()), false); });

    const std::optional<float> spread =
        sharedGunSteps(*this, input, inv, animating, running, mainCamera_.get(), weaponcamera.get(),
                       {wantedRotation_, nextField_, weaponNextField_, recoil_},
                       rt.time().timeSinceLevelLoad, dt, [this] { playVoice(2); });
    // Set before the trigger step, so a shot fired from there uses this frame's spread. When the
    // shared steps return no value, the unaimed spread applies.
    if (RayFirer* f = firer_.get()) f->spread = spread.value_or(spreadNormal);

    // The last argument is an exact float comparison: it is true only while the weapon camera's
    // target field is precisely the aimed value, not merely close to it.
    magazineAndTrigger(*this, input, inv, weaponNextField_ == weaponaimFOV);
    lowAmmunitionCall(*this, nightRules());
}

void TwoHandedPistol::fire() {
    ClipPlayer* anim = clips_.get();
    // Any clip still playing blocks the shot, so the length of the fire clip and fireAnimSpeed
    // limit the rate of fire. The round count is not tested here; that is left to the caller.
    if (anim && anim->isPlaying()) return;
    Runtime& rt = context().runtime();
    kickBack(object(), pitch_.get(), recoil_ * recoilFactor, rt.random(), rt.time().deltaTime);
    // The choice is made before the flip: with rightHand true this shot leaves `muzzle` and the
    // next one `secondMuzzle`. Without a second muzzle, each shot uses the first, though the flag
    // still alternates.
    GameObject* from = rightHand || !secondMuzzle ? muzzle.get() : secondMuzzle.get();
    rightHand = !rightHand;
    flash_.fire(from, muzzlesmoke.get(), rt.random());
    if (RayFirer* f = firer_.get()) {
        // The firer's own settings are overwritten at each shot, so changes to this gun's damage,
        // range or force count from the next shot. Spread is the exception, being set in update().
        // Passing `from` makes the tracer start at the same muzzle as the flash.
        f->damage = damage;
        f->range = range;
        f->force = force;
        f->rayCount = 1;
        f->muzzle = from;
        f->fire();
    }
    if (AudioSource* s = fireAudioSource.get(); s && fireSound) {
        // Varies the pitch a little from shot to shot; a random value of 0.5 gives 0.95.
        s->pitch = 0.9f + 0.1f * rt.random().value();
        s->playOneShot(fireSound);
    }
    if (anim) anim->play(fireAnim, fireAnimSpeed);
    --currentammo;
    ++shotsFired;
    shells_.eject(0.0f);
    if (currentammo <= 0) reload();
}

void TwoHandedPistol::reload() {
    ClipPlayer* anim = clips_.get();
    // Tested before anything changes, so a refused call leaves the hold, the clip object and the
    // timer as they were.
    if ((anim && anim->isPlaying()) || !canreload || isreloading) return;
    reloadCall(*this, nightRules(), context().random());
    holdForReload(*this, inventory_.get(), firearmCarrier(player.get()), true);
    if (GameObject* c = clipShell.get()) c->setActive(false);
    // The timer takes its length from the reload clip, which keeps the refill in step with the
    // animation. With no ClipPlayer the length is 0.
    reload_.start(anim ? anim->lengthOf(reloadAnim) : 0.0f);
    playOnce(myAudioSource.get(), reloadSound);
    if (anim) anim->play(reloadAnim);
}

void TwoHandedPistol::onDisable() {
    // Hidden in the middle of a reload or a hand-over: the timed steps stop with the object,
    // so what they would have undone at their end is undone now.
    if (isreloading) {
        // The timer is stopped first so that its callbacks cannot run later, on top of the undoing
        // done here. refillMagazine is not called on this path, so cutting a reload short does not
        // itself fill the magazine.
        reload_.stop();
        holdForReload(*this, inventory_.get(), firearmCarrier(player.get()), false);
        if (GameObject* c = clipShell.get()) c->setActive(true);
    }
    // Outside the test above, because a hand-over can be under way with no reload running.
    cutHandOver(*this);
    Ammocall = true;  // its eight-second re-arm stopped too
}

bool TwoHandedPistol::nightRules() const {
    // The carrier is looked up at each call, and with none the night rules are off.
    const FirearmCarrier* body = firearmCarrier(player.get());
    return body && body->nightRules();
}

Sequence TwoHandedPistol::ammovoice() {
    co_await waitSeconds(8.0);
    Ammocall = true;
}

void TwoHandedPistol::playVoice(int index) {
    // A missing voice source is passed over silently. The index is converted to unsigned, so a
    // negative one becomes a very large child number.
    if (AudioSource* s = childAudioSource(voices.get(), std::size_t(index))) s->play();
}

}  // namespace dusk
