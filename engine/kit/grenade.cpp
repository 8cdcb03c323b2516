// Grenades.
#include "engine/kit/grenade.h"

#include <algorithm>
#include <glm/geometric.hpp>
#include <vector>

#include "engine/animation/clip_player.h"
#include "engine/core/context.h"
#include "engine/core/hit.h"
#include "engine/core/runtime.h"
#include "engine/kit/weapon_inventory.h"
#include "engine/physics/physics.h"

namespace dusk {

// A throw starts the arms' clip and a timed release, which launches a copy of the template and
// takes one grenade from the stock. The copy then runs its own countdown to an explosion that
// pushes bodies, deals damage and leaves the object in place just long enough for its effect.
void GrenadeThrower::validate(std::vector<std::string>& problems) const {
    if (!grenade) problems.push_back("grenade: no template to throw");
}

void GrenadeThrower::throwstuff() {
    if (ClipPlayer* clips = object().getComponent<ClipPlayer>()) clips->play();
    startSequence(release());
}

Sequence GrenadeThrower::release() {
    co_await waitSeconds(releaseSeconds);
    // Looked up after the wait, so a template gone by then ends the throw with nothing counted or
    // taken from the stock.
    const GameObject* original = grenade.get();
    if (!original) co_return;
    const GameObject& from = releasePoint ? *releasePoint : object();
    Runtime& rt = context().runtime();
    GameObject* g = rt.instantiate(*original, from.position(), from.rotation());
    g->setActive(true);
    if (Rigidbody* body = g->getComponent<Rigidbody>())
        body->setVelocity(from.forward() * throwSpeed + glm::vec3(0, upSpeed, 0));
    ++thrown;
    if (WeaponInventory* inv = inventory.get()) inv->grenades = std::max(inv->grenades - 1, 0);
}

void Grenade::start() {
    startSequence(countdown());
}

Sequence Grenade::countdown() {
    co_await waitSeconds(fuse);
    explode();
}

void Grenade::explode() {
    // A call before the fuse ends sets off the blast early; the countdown still arrives here later
    // and must do nothing.
    if (exploded) return;
    exploded = true;
    const glm::vec3 centre = object().position();
    const float r = std::max(radius, 0.01f);
    // One share per object that takes it: a soldier with several hit boxes is hurt once.
    std::vector<GameObject*> done;
    for (Collider* c : Physics(context()).overlapSphere(centre, r)) {
        GameObject& o = c->object();
        if (&o == &object()) continue;
        const float d = glm::length(o.position() - centre);
        // Linear in the distance to the object's position: at radius 6, 1.5 away gives 0.75, so
        // 112.5 of 150 damage. A large collider can overlap while its position lies outside, hence
        // the clamp.
        const float share = std::clamp(1.0f - d / r, 0.0f, 1.0f);
        glm::vec3 away = o.position() - centre;
        // Normalizing a zero vector would give NaN, so an object at the centre is pushed straight
        // up.
        away = glm::length(away) > 1e-3f ? glm::normalize(away) : glm::vec3(0, 1, 0);
        const glm::vec3 push = (away + glm::vec3(0, 0.5f, 0)) * force * share;
        if (Rigidbody* b = c->attachedRigidbody()) b->addForce(push, ForceMode::Impulse);
        const bool player = o.tag == playerTag;
        GameObject* receiver = messageReceiver(&o, player ? "Damage" : "Damage1");
        // Comes after the push, so bodies that handle no damage message still move.
        if (!receiver || std::find(done.begin(), done.end(), receiver) != done.end()) continue;
        done.push_back(receiver);
        if (player)
            sendMessage(&o, "Damage", damage * share);
        else
            sendHit(&o, damage * share, HitSource::Unmarked,
                    {HitImpact::Kind::Blast, centre, push});
    }
    if (Rigidbody* b = object().getComponent<Rigidbody>()) {
        b->setVelocity(glm::vec3(0.0f));
        b->setKinematic(true);
    }
    if (GameObject* m = body.get()) m->setActive(false);
    if (GameObject* fx = blast.get()) fx->setActive(true);
    context().runtime().destroy(&object(), removeAfter);
}

}  // namespace dusk
