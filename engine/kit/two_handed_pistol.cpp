// The two-handed pistol firearm.
#include "engine/kit/two_handed_pistol.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/context.h"
#include "engine/core/prefs.h"
#include "engine/core/random.h"
#include "engine/core/runtime.h"
#include "engine/input/input.h"
#include "engine/kit/camera_pitch_rotator.h"
#include "engine/kit/grenade.h"

namespace dusk {
namespace {

std::int32_t upgraded(std::int32_t level, std::int32_t step, std::int32_t base) {
    const std::int64_t v = std::int64_t(level) * step + base;
    return std::int32_t(std::clamp<std::int64_t>(v, 0, 1 << 24));
}

}  // namespace

void TwoHandedPistol::fields(FieldVisitor& v) {
    v("damageKey", damageKey);
    v("clipSizeKey", clipSizeKey);
    v("damagePerLevel", damagePerLevel);
    v("baseDamage", baseDamage);
    v("clipPerLevel", clipPerLevel);
    v("baseClip", baseClip);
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
    for (const std::string* c : {&fireAnim, &reloadAnim, &readyAnim, &hideAnim})
        if (!clips || !clips->findClip(*c))
            problems.push_back("no clip \"" + *c + "\" on a ClipPlayer of the arms object");
}

void TwoHandedPistol::declareMessages(MessageTable& t) {
    t.on("doNormal", &TwoHandedPistol::doNormal);
    t.on("doRetract", &TwoHandedPistol::doRetract);
    t.on("pickAmmo", &TwoHandedPistol::pickAmmo);
}

void TwoHandedPistol::awake() {
    const PrefStore& prefs = context().prefs();
    if (!damageKey.empty())
        damage = float(upgraded(prefs.getInt(damageKey), damagePerLevel, baseDamage));
    if (!clipSizeKey.empty())
        clipSize = upgraded(prefs.getInt(clipSizeKey), clipPerLevel, baseClip);
    currentammo = clipSize;
    clips_ = object().getComponent<ClipPlayer>();
    if (GameObject* f = rayfirer.get()) firer_ = f->getComponent<RayFirer>();
    if (GameObject* r = recoilCamera.get()) pitch_ = r->getComponent<CameraPitchRotator>();
    if (GameObject* cam = recoilCamera.get()) mainCamera_ = cam->getComponent<Camera>();
    shells_.fill(shell.get());
}

void TwoHandedPistol::start() {
    nextField_ = normalFOV;
    weaponNextField_ = weaponnormalFOV;
    onstart();
}

void TwoHandedPistol::onstart() {
    for (AudioSource* s : {myAudioSource.get(), fireAudioSource.get()})
        if (s) s->stop();
    if (!inventory_) {
        if (GameObject* p = player.get()) inventory_ = p->getComponent<WeaponInventory>();
        if (WeaponInventory* inv = inventory_.get()) inv->addReserve(ammo);
    }
    WeaponInventory* inv = inventory_.get();
    if (inv) inv->showCrosshair(false);
    if (ClipPlayer* a = clips_.get()) a->stop();
    if (isreloading) return;
    if (GameObject* c = clipShell.get()) c->setActive(true);
    if (AudioSource* s = myAudioSource.get(); s && readySound) {
        s->clip = readySound;
        s->loop = false;
        s->play();
    }
    if (ClipPlayer* a = clips_.get()) a->play(readyAnim);
    canaim = canfire = true;
    if (inv) inv->showCrosshair(true);
}

void TwoHandedPistol::doRetract() {
    if (ClipPlayer* a = clips_.get()) a->play(hideAnim);
}

void TwoHandedPistol::update() {
    Runtime& rt = context().runtime();
    const float dt = rt.time().deltaTime;
    const float step = speed * dt;
    const Input* input = context().input();
    WeaponInventory* inv = inventory_.get();
    ClipPlayer* anim = clips_.get();
    const bool animating = anim && anim->isPlaying();
    const FirearmCarrier* body = firearmCarrier(player.get());
    const bool running = body && body->carrierRunning();
    flash_.tick(dt);
    shells_.tick(dt, shellPos.get(), object(), rt.random());

    reloadAndViews(*this, input, inv, mainCamera_.get(), nextField_, weaponcamera.get(),
                   weaponNextField_, dt);

    if (grenadeThrowDue(input, animating, inv, canfire, rt.time().timeSinceLevelLoad)) {
        playVoice(2);
        startSequence(handOver(grenadethrower.get(), "throwstuff"));
    }
    if (input && input->held("Melee") && !animating && canfire)
        if (GameObject* m = meleeweapon.get(); m && !m->activeSelf())
            startSequence(handOver(m, "melee"));

    float spread = spreadNormal;
    if (retract) {
        canaim = canfire = false;
        object().localPosition = moveTowards(object().localPosition, retractPos, 2.0f * step);
        nextField_ = normalFOV;
        weaponNextField_ = weaponnormalFOV;
    } else if (running) {
        canfire = false;
        object().localPosition = moveTowards(object().localPosition, runposition, step);
        wantedRotation_ = glm::vec3(runXrotation, runYrotation, 0.0f);
        nextField_ = normalFOV;
        weaponNextField_ = weaponnormalFOV;
    } else {
        canfire = true;
        wantedRotation_ = glm::vec3(0.0f);
        const bool aiming = pressedOrAxis(input, "Aim") && canaim;
        spread = aiming ? spreadAim : spreadNormal;
        object().localPosition =
            moveTowards(object().localPosition, aiming ? aimposition : normalposition, step);
        nextField_ = aiming ? aimFOV : normalFOV;
        weaponNextField_ = aiming ? weaponaimFOV : weaponnormalFOV;
        recoil_ = aiming ? 1.0f : 3.0f;
    }
    if (RayFirer* f = firer_.get()) f->spread = spread;
    object().localRotation =
        glm::slerp(object().localRotation, glm::quat(glm::radians(wantedRotation_)),
                   std::clamp(3.0f * step, 0.0f, 1.0f));

    magazineAndTrigger(*this, input, inv, weaponNextField_ == weaponaimFOV);
}

void TwoHandedPistol::fire() {
    ClipPlayer* anim = clips_.get();
    if (anim && anim->isPlaying()) return;
    Runtime& rt = context().runtime();
    kickBack(object(), pitch_.get(), recoil_ * recoilFactor, rt.random(), rt.time().deltaTime);
    GameObject* from = rightHand || !secondMuzzle ? muzzle.get() : secondMuzzle.get();
    rightHand = !rightHand;
    flash_.fire(from, muzzlesmoke.get(), rt.random());
    if (RayFirer* f = firer_.get()) {
        f->damage = damage;
        f->range = range;
        f->force = force;
        f->rayCount = 1;
        f->muzzle = from;
        f->fire();
    }
    if (AudioSource* s = fireAudioSource.get(); s && fireSound) {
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
    if ((anim && anim->isPlaying()) || !canreload || isreloading) return;
    if (context().random().range(1, 3) == 1) playVoice(1);
    const ClipInfo* clip = anim ? anim->findClip(reloadAnim) : nullptr;
    startSequence(reloading(clip ? clip->length : 0.0f));
    if (AudioSource* s = myAudioSource.get(); s && reloadSound) {
        s->clip = reloadSound;
        s->loop = false;
        s->play();
    }
    if (anim) anim->play(reloadAnim);
}

void TwoHandedPistol::onDisable() {
    // Hidden in the middle of a reload or a hand-over: the timed steps stop with the object,
    // so what they would have undone at their end is undone now.
    if (isreloading) {
        isreloading = false;
        canaim = true;
        if (WeaponInventory* inv = inventory_.get()) inv->switchAllowed = true;
        if (FirearmCarrier* b = firearmCarrier(player.get())) b->setClimbAllowed(true);
        if (GameObject* c = clipShell.get()) c->setActive(true);
    }
    if (retract) {
        retract = false;
        canaim = canfire = true;
        for (GameObject* arms : {grenadethrower.get(), meleeweapon.get()})
            if (arms) arms->setActive(false);
    }
}

Sequence TwoHandedPistol::reloading(float length) {
    FirearmCarrier* body = firearmCarrier(player.get());
    if (body) body->setClimbAllowed(false);
    if (WeaponInventory* inv = inventory_.get()) inv->switchAllowed = false;
    canaim = false;
    isreloading = true;
    if (GameObject* c = clipShell.get()) c->setActive(false);
    co_await waitSeconds(length * 0.5);
    const std::int32_t n = std::min(clipSize, ammo);
    currentammo = n;
    ammo -= n;
    if (WeaponInventory* inv = inventory_.get()) inv->setReserve(ammo);
    if (GameObject* c = clipShell.get()) c->setActive(true);
    co_await waitSeconds(length * 0.5);
    canaim = true;
    isreloading = false;
    if (WeaponInventory* inv = inventory_.get()) inv->switchAllowed = true;
    if (FirearmCarrier* b = firearmCarrier(player.get())) b->setClimbAllowed(true);
}

Sequence TwoHandedPistol::handOver(GameObject* arms, const char* message) {
    retract = true;
    canfire = false;
    float wait = 0.0f;
    if (arms) {
        arms->setActive(true);
        sendMessage(arms, message);
        const auto* clips = arms->getComponent<ClipPlayer>();
        const ClipInfo* c = clips ? clips->findClip(clips->defaultClip) : nullptr;
        wait = c ? c->length : 0.0f;
    }
    co_await waitSeconds(wait);
    retract = false;
    canaim = canfire = true;
    if (arms) arms->setActive(false);
}

void TwoHandedPistol::playVoice(int index) {
    GameObject* set = voices.get();
    GameObject* line = set ? set->child(std::size_t(index)) : nullptr;
    if (auto* s = line ? line->getComponent<AudioSource>() : nullptr) s->play();
}

}  // namespace dusk
