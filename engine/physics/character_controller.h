// The character controller: a capsule that walks by collide-and-slide (the collision
// world's mover). It moves only when told, carries its object along, and counts as a
// collider for rays and trigger volumes.
#pragma once

#include <glm/vec3.hpp>
#include <string>
#include <vector>

#include "engine/core/handle.h"
#include "engine/physics/colliders.h"

namespace dusk {

// Its sizes are in world units (the object's scale does not change them) and the capsule
// stays upright whatever the object's rotation. `centre` is the capsule's middle relative
// to the object's position, so with centre (0, 1, 0) and height 2 the object stands at the
// soles of the feet.
class CharacterController : public Collider {
    DUSK_BEHAVIOUR(CharacterController)
  public:
    // Moves by `displacement` (gravity included by the caller), sliding along static and
    // kinematic colliders and other controllers, stepping up ledges no higher than the
    // step offset, refusing slopes steeper than the slope limit. The object goes along.
    // The velocity is the distance moved over this frame's scaled step (over `dt` in the
    // second form, for moves made in fixedUpdate).
    CollisionFlags move(glm::vec3 displacement);
    CollisionFlags move(glm::vec3 displacement, float dt);
    bool isGrounded() const;
    glm::vec3 velocity() const;
    CollisionFlags collisionFlags() const;  // of the last move

    float height() const { return height_; }
    void setHeight(float height);  // takes effect at once: crouching and standing up
    float radius() const { return radius_; }
    void setRadius(float radius);
    float stepOffset() const { return stepOffset_; }
    void setStepOffset(float offset);
    float slopeLimit() const { return slopeLimit_; }  // degrees from level
    void setSlopeLimit(float degrees);
    float skinWidth() const { return skinWidth_; }
    void setSkinWidth(float width);
    MoverSettings settings() const;

    // Never touches `other` (walks through it, no trigger events between them); kept while
    // both exist. The `ignoreCollider` field does the same from a scene file.
    void ignoreCollision(Collider* other, bool ignore = true);

    MoverId moverId() const { return mover_; }

    Shape worldShape(glm::vec3 scale) const override;
    void fields(FieldVisitor& v) override;

  protected:
    std::string shapeProblem() const override;

  private:
    friend class PhysicsScene;
    float height_ = 2.0f;
    float radius_ = 0.5f;
    float stepOffset_ = 0.3f;
    float slopeLimit_ = 45.0f;
    float skinWidth_ = 0.08f;
    Ref<Collider> ignoreCollider_;
};

}  // namespace dusk
