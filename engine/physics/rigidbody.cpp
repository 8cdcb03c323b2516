// The rigid-body component: its settings in the world's terms, and forces and velocities
// passed to the body of its collider.
#include "engine/physics/rigidbody.h"

#include <algorithm>
#include <cmath>
#include <sstream>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/physics/character_controller.h"
#include "engine/physics/colliders.h"
#include "engine/physics/physics_scene.h"

namespace dusk {

namespace {

// The world damps by a fraction lost per second; drag is the per-step coefficient.
float dampingOf(float drag, float dt) {
    // Written as a negated test so that NaN, like zero and negative drag, gives no damping.
    if (!(drag > 0)) return 0.0f;
    // Each step keeps 1 / (1 + drag * dt) of the speed, and a second has 1 / dt steps. Drag 1 at
    // 0.02 s keeps 1.02 to the power -50, about 0.37, so the fraction lost is about 0.63.
    const float kept = std::pow(1.0f + drag * dt, -1.0f / dt);
    return std::clamp(1.0f - kept, 0.0f, 1.0f);
}

// A stream prints 0.5 as "0.5", where std::to_string would give "0.500000".
std::string shown(float v) {
    std::ostringstream out;
    out << v;
    return out.str();
}

}  // namespace

// Searches the components at each call and stores nothing, so a collider added or removed later is
// noticed. A character controller is itself a Collider, hence the second cast to leave it out.
Collider* Rigidbody::collider() const {
    GameObject* o = gameObject();
    if (!o) return nullptr;
    for (auto& comp : o->components()) {
        auto* c = dynamic_cast<Collider*>(comp.get());
        if (c && !dynamic_cast<CharacterController*>(c)) return c;
    }
    return nullptr;
}

// The gate for forces, velocities and settings: a collider without an id or a scene counts as no
// body, and the callers then do nothing or read zero.
Collider* Rigidbody::body() const {
    Collider* c = collider();
    return c && c->id() && c->physicsScene() ? c : nullptr;
}

BodySettings Rigidbody::bodySettings() const {
    BodySettings s;
    s.mass = mass_;
    s.useGravity = useGravity_;
    const Context* cx = contextOrNull();
    // The conversion of drag depends on the length of the fixed step; 0.02 s stands in when there
    // is no context. The kinematic flag is not among these settings and goes through
    // motionChanged() instead.
    const float dt = cx ? cx->time().fixedDeltaTime : 0.02f;
    s.linearDamping = dampingOf(drag_, dt);
    s.angularDamping = dampingOf(angularDrag_, dt);
    s.pushedByMovers = pushedByCharacters_;
    return s;
}

// Sends the settings as a whole, after checking all of them. The setter has already stored its
// value, so a rejected one stays in the field while the world keeps the old settings. After
// setMass(-1), a valid setDrag() is refused too, until the mass is put right.
void Rigidbody::settingsChanged() {
    Collider* c = body();
    if (!c) return;
    std::vector<std::string> problems;
    validate(problems);
    if (!problems.empty()) {
        Log::error("physics: " + object().path() + ": Rigidbody: " + problems.front() +
                   "; the body keeps its settings");
        return;
    }
    c->physicsScene()->world().setBodySettings(c->id(), bodySettings());
}

// Has the scene look at the collider again, for changes in how the body moves rather than in its
// settings: kinematic or not, enabled or not.
void Rigidbody::motionChanged() {
    if (Collider* c = body()) c->physicsScene()->refresh(*c);
}

void Rigidbody::setMass(float mass) {
    mass_ = mass;
    settingsChanged();
}

void Rigidbody::setDrag(float drag) {
    drag_ = drag;
    settingsChanged();
}

void Rigidbody::setAngularDrag(float drag) {
    angularDrag_ = drag;
    settingsChanged();
}

void Rigidbody::setUseGravity(bool on) {
    useGravity_ = on;
    settingsChanged();
}

void Rigidbody::setPushedByCharacters(bool on) {
    pushedByCharacters_ = on;
    settingsChanged();
}

void Rigidbody::setKinematic(bool kinematic) {
    // Setting the same value again does not trigger a refresh.
    if (isKinematic_ == kinematic) return;
    isKinematic_ = kinematic;
    motionChanged();
}

// A force given while there is no body is dropped, not kept for later.
void Rigidbody::addForce(glm::vec3 force, ForceMode mode) {
    if (Collider* c = body()) c->physicsScene()->world().addForce(c->id(), force, mode);
}

void Rigidbody::addRelativeForce(glm::vec3 force, ForceMode mode) {
    if (Collider* c = body())
        c->physicsScene()->world().addForce(c->id(), force, mode, Space::Local);
}

void Rigidbody::addTorque(glm::vec3 torque, ForceMode mode) {
    if (Collider* c = body()) c->physicsScene()->world().addTorque(c->id(), torque, mode);
}

void Rigidbody::addRelativeTorque(glm::vec3 torque, ForceMode mode) {
    if (Collider* c = body())
        c->physicsScene()->world().addTorque(c->id(), torque, mode, Space::Local);
}

void Rigidbody::addForceAtPosition(glm::vec3 force, glm::vec3 point, ForceMode mode) {
    if (Collider* c = body())
        c->physicsScene()->world().addForceAtPoint(c->id(), force, point, mode);
}

// Read from the world at each call; the component holds no velocity of its own, so one set before
// the body exists is lost.
glm::vec3 Rigidbody::velocity() const {
    Collider* c = body();
    return c ? c->physicsScene()->world().linearVelocity(c->id()) : glm::vec3(0.0f);
}

void Rigidbody::setVelocity(glm::vec3 velocity) {
    if (Collider* c = body()) c->physicsScene()->world().setLinearVelocity(c->id(), velocity);
}

glm::vec3 Rigidbody::angularVelocity() const {
    Collider* c = body();
    return c ? c->physicsScene()->world().angularVelocity(c->id()) : glm::vec3(0.0f);
}

void Rigidbody::setAngularVelocity(glm::vec3 velocity) {
    if (Collider* c = body()) c->physicsScene()->world().setAngularVelocity(c->id(), velocity);
}

void Rigidbody::onEnable() {
    // Asks collider(), not body(): a collider that is present but not yet in the world is no cause
    // for a warning.
    if (!collider()) {
        Log::warning("physics: " + object().path() +
                     ": Rigidbody: the object has no collider, so the body does not move");
        return;
    }
    motionChanged();
}

void Rigidbody::onDisable() {
    // Hidden: the collider leaves the world anyway. Switched off: the collider turns static.
    if (gameObject()->activeInHierarchy()) motionChanged();
}

void Rigidbody::fields(FieldVisitor& v) {
    v("mass", mass_);
    v("drag", drag_);
    v("angularDrag", angularDrag_);
    v("useGravity", useGravity_);
    v("isKinematic", isKinematic_);
    v("pushedByCharacters", pushedByCharacters_);
}

// Serves settingsChanged() as well, which logs only the first problem, so mass comes first. NaN
// passes a `<= 0` test unnoticed, hence isfinite. Zero is refused for mass but allowed for both
// drags.
void Rigidbody::validate(std::vector<std::string>& problems) const {
    if (!std::isfinite(mass_) || mass_ <= 0)
        problems.push_back("mass: " + shown(mass_) + " must be positive");
    if (!std::isfinite(drag_) || drag_ < 0)
        problems.push_back("drag: " + shown(drag_) + " must not be negative");
    if (!std::isfinite(angularDrag_) || angularDrag_ < 0)
        problems.push_back("angularDrag: " + shown(angularDrag_) + " must not be negative");
}

}  // namespace dusk
