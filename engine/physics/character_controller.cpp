// The character controller: moves its capsule in the scene's world and its object with it.
#include "engine/physics/character_controller.h"

#include <cmath>
#include <sstream>

#include "engine/core/game_object.h"
#include "engine/core/runtime.h"
#include "engine/physics/physics_scene.h"
#include "engine/physics/physics_world.h"

namespace dusk {

// Ties a scene object to a mover in the physics world, which does the actual sweeping. move()
// passes the displacement on and copies the resulting position back to the object, while the
// queries read what the world stored for the mover. The setters change a local field and call
// shapeChanged() only if the value differs. Without a scene or mover, moves do nothing and queries
// return empty values.
CollisionFlags CharacterController::move(glm::vec3 displacement) {
    return move(displacement, context().time().deltaTime);
}

CollisionFlags CharacterController::move(glm::vec3 displacement, float dt) {
    if (!scene_ || !mover_ || !inWorld_) return {};
    PhysicsWorld& w = scene_->world();
    GameObject& o = object();
    // Code that put the object somewhere else (a spawn) moves the capsule there first.
    const glm::vec3 at = worldPose(o).position;
    // Done only on a difference, since setPosition() also clears the grounded state, and without
    // that the next move could neither step up nor follow the ground down.
    if (at != synced_.position) w.setPosition(mover_, at);
    const CollisionFlags flags = w.move(mover_, displacement, dt);
    o.setPosition(w.position(mover_));
    // Read back from the object, so the exact comparison in the next call sees a change only if
    // something else moved it.
    synced_ = worldPose(o);
    return flags;
}

bool CharacterController::isGrounded() const {
    return scene_ && mover_ && scene_->world().grounded(mover_);
}

// Measures the way really covered: a move of 0.1 stopped by a wall after 0.04 in 0.02 seconds
// gives 2 units per second, not 5.
glm::vec3 CharacterController::velocity() const {
    return scene_ && mover_ ? scene_->world().velocity(mover_) : glm::vec3(0.0f);
}

CollisionFlags CharacterController::collisionFlags() const {
    return scene_ && mover_ ? scene_->world().collisionFlags(mover_) : CollisionFlags{};
}

MoverSettings CharacterController::settings() const {
    MoverSettings s;
    s.height = height_;
    s.radius = radius_;
    s.centre = centre();
    s.stepOffset = stepOffset_;
    s.slopeLimit = slopeLimit_;
    s.skinWidth = skinWidth_;
    return s;
}

// Sets the height alone. Going from height 2 to 1 with centre (0, 1, 0) leaves the capsule
// spanning 0.5 to 1.5 above the object unless the centre is lowered too.
void CharacterController::setHeight(float height) {
    if (height_ == height) return;
    height_ = height;
    shapeChanged();
}

// A height below twice the radius makes a sphere: height 1 with radius 0.6 is 1.2 tall.
void CharacterController::setRadius(float radius) {
    if (radius_ == radius) return;
    radius_ = radius;
    shapeChanged();
}

// Also sets how far a grounded mover follows the floor down.
void CharacterController::setStepOffset(float offset) {
    if (stepOffset_ == offset) return;
    stepOffset_ = offset;
    shapeChanged();
}

// The mover compares the cosine with the surface normal's y: at 45 degrees the bound is about
// 0.707, so a 30 degree slope (0.866) is walkable and a 60 degree one (0.5) is not.
void CharacterController::setSlopeLimit(float degrees) {
    if (slopeLimit_ == degrees) return;
    slopeLimit_ = degrees;
    shapeChanged();
}

void CharacterController::setSkinWidth(float width) {
    if (skinWidth_ == width) return;
    skinWidth_ = width;
    shapeChanged();
}

// Looks the scene up from the object when scene_ is not set yet.
void CharacterController::ignoreCollision(Collider* other, bool ignore) {
    if (!other || other == this || !gameObject()) return;
    PhysicsScene* ps = scene_ ? scene_ : PhysicsScene::of(object());
    if (ps) ps->setIgnoreCollision(*this, *other, ignore);
}

// Leaves out the skin, which widens only the mover's sweeps.
Shape CharacterController::worldShape(glm::vec3) const {
    return Shape::capsule(radius_, height_);
}

void CharacterController::fields(FieldVisitor& v) {
    v("centre", centre_);
    v("height", height_);
    v("radius", radius_);
    v("stepOffset", stepOffset_);
    v("slopeLimit", slopeLimit_);
    v("skinWidth", skinWidth_);
    v("ignoreCollider", ignoreCollider_);
}

// Returns the first fault found, or an empty string if there is none.
std::string CharacterController::shapeProblem() const {
    // Finite, and no larger than anything in a world may be.
    auto positive = [](float v) { return std::isfinite(v) && v > 0 && v <= worldLimit; };
    auto notNegative = [](float v) { return std::isfinite(v) && v >= 0 && v <= worldLimit; };
    // A stream keeps tiny values readable: 0.0000001 prints as 1e-07, where std::to_string would
    // give 0.000000.
    auto shown = [](float v) {
        std::ostringstream out;
        out << v;
        return out.str();
    };
    // The words are made only for a fault: a crouching soldier asks every time it stands.
    auto above = [&] { return " must be above 0 and at most " + shown(worldLimit); };
    auto within = [&] { return " must be within 0.." + shown(worldLimit); };
    if (!positive(height_)) return "height: " + shown(height_) + above();
    if (!positive(radius_)) return "radius: " + shown(radius_) + above();
    if (!notNegative(stepOffset_)) return "stepOffset: " + shown(stepOffset_) + within();
    // The finite test is needed because a NaN fails both comparisons and would pass as in range.
    if (!std::isfinite(slopeLimit_) || slopeLimit_ < 0 || slopeLimit_ > 90)
        return "slopeLimit: " + shown(slopeLimit_) + " must be within 0..90 degrees";
    if (!notNegative(skinWidth_)) return "skinWidth: " + shown(skinWidth_) + within();
    // Anything else (a centre that is not a number) in the world's own words.
    return PhysicsWorld::validate(settings());
}

}  // namespace dusk
