// The rigid-body component: makes the first collider of its object a simulated body (or a
// kinematic one, moved by its object), takes forces and torques, and moves its object to
// the simulated placement after each fixed step.
#pragma once

#include <glm/vec3.hpp>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/physics/physics_types.h"

namespace dusk {

class Collider;

// A behaviour for its enabled flag and its activation: a disabled Rigidbody leaves its
// collider static. Calls that need the body do nothing while the collider is not in the
// world, and the velocity reads zero then.
class Rigidbody : public Behaviour {
    DUSK_BEHAVIOUR(Rigidbody)
  public:
    float mass() const { return mass_; }
    void setMass(float mass);
    // Loss of speed: each step the velocity shrinks by the factor 1 / (1 + drag * dt).
    float drag() const { return drag_; }
    void setDrag(float drag);
    float angularDrag() const { return angularDrag_; }
    void setAngularDrag(float drag);
    bool useGravity() const { return useGravity_; }
    void setUseGravity(bool on);
    // Kinematic: moved by its object's placement, pushes bodies and is not pushed.
    bool isKinematic() const { return isKinematic_; }
    void setKinematic(bool kinematic);
    // False: character controllers walk through it without shoving it.
    bool pushedByCharacters() const { return pushedByCharacters_; }
    void setPushedByCharacters(bool on);

    // World axes; the Relative forms take the body's own axes.
    void addForce(glm::vec3 force, ForceMode mode = ForceMode::Force);
    void addRelativeForce(glm::vec3 force, ForceMode mode = ForceMode::Force);
    void addTorque(glm::vec3 torque, ForceMode mode = ForceMode::Force);
    void addRelativeTorque(glm::vec3 torque, ForceMode mode = ForceMode::Force);
    // A force at a world point, turning the body as well (a bullet's push).
    void addForceAtPosition(glm::vec3 force, glm::vec3 point, ForceMode mode = ForceMode::Force);
    glm::vec3 velocity() const;
    void setVelocity(glm::vec3 velocity);
    glm::vec3 angularVelocity() const;  // radians per second, world axes
    void setAngularVelocity(glm::vec3 velocity);

    // The collider this body moves: the first collider of its object that is not a
    // character controller; nullptr when there is none.
    Collider* collider() const;
    // The settings in the collision world's terms.
    BodySettings bodySettings() const;

    void onEnable() override;
    void onDisable() override;
    void fields(FieldVisitor& v) override;
    void validate(std::vector<std::string>& problems) const override;

  private:
    // The collider, when it is a body in the world.
    Collider* body() const;
    void settingsChanged();
    void motionChanged();

    float mass_ = 1.0f;
    float drag_ = 0.0f;
    float angularDrag_ = 0.05f;
    bool useGravity_ = true;
    bool isKinematic_ = false;
    bool pushedByCharacters_ = true;
};

}  // namespace dusk
