// Ladders.
#include "engine/kit/ladder_volume.h"

#include <glm/geometric.hpp>

#include "engine/core/game_object.h"
#include "engine/physics/colliders.h"

namespace dusk {
namespace {

// Holds one climber at a time in climber_ and feeds it the ladder's geometry: entering the trigger
// stores the object and reports at once, update repeats the report, and leaving or disabling sends
// offLadder and clears the reference. The LadderClimber is looked up afresh at each step, so an
// object that has lost it is skipped.
LadderClimber* climberOn(GameObject* o) {
    if (!o) return nullptr;
    for (auto& c : o->components())
        if (auto* l = dynamic_cast<LadderClimber*>(c.get())) return l;
    return nullptr;
}

}  // namespace

glm::vec3 LadderVolume::linePoint(glm::vec3 p) const {
    const glm::vec3 base = object().position();
    const glm::vec3 up = object().up();
    // With base (0,0,0), up (0,1,0) and p (1,2,3) the dot product is 2, giving (0,2,0). The result
    // is not clamped to the volume's ends.
    return base + up * glm::dot(p - base, up);
}

void LadderVolume::tell() {
    GameObject* o = climber_.get();
    LadderClimber* c = climberOn(o);
    if (!c) return;
    glm::vec3 forward = object().forward();
    forward.y = 0.0f;
    // A forward that points straight up or down leaves nothing to normalize, so +z stands in.
    forward = glm::length(forward) > 1e-4f ? glm::normalize(forward) : glm::vec3(0, 0, 1);
    c->onLadder(linePoint(o->position()), forward, object().up());
}

void LadderVolume::onTriggerEnter(Collider& other) {
    GameObject& o = other.object();
    if (o.tag != climberTag || !climberOn(&o)) return;
    climber_ = &o;
    tell();
}

void LadderVolume::onTriggerExit(Collider& other) {
    // Some other object leaving must not release the current climber.
    if (climber_.get() != &other.object()) return;
    if (LadderClimber* c = climberOn(climber_.get())) c->offLadder();
    climber_ = nullptr;
}

void LadderVolume::update() {
    if (climber_) tell();
}

void LadderVolume::onDisable() {
    if (LadderClimber* c = climberOn(climber_.get())) c->offLadder();
    climber_ = nullptr;
}

}  // namespace dusk
