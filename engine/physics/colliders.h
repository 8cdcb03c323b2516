// Collider components: box, sphere, capsule and triangle-mesh shapes on scene objects. A
// collider follows its object's world placement and scale, takes its layer from the
// object, and is in its scene's collision world while it is enabled on an active object.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/physics/physics_types.h"

namespace dusk {

class PhysicsScene;
class Rigidbody;

// An object's world placement and scale, composed from the local values up the parents
// without matrices, so that comparing it each step stays cheap.
struct ObjectPose {
    glm::vec3 position{0.0f};
    glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
    glm::vec3 scale{1.0f};
    friend bool operator==(const ObjectPose&, const ObjectPose&) = default;
};
ObjectPose worldPose(const GameObject& object);

// The local axis a capsule runs along.
enum class CapsuleDirection { X, Y, Z };
template <>
struct EnumNames<CapsuleDirection> {
    static constexpr std::array names{"X", "Y", "Z"};
};

// Base of every collider, the character controller included. It is a behaviour so that
// its enabled flag ("enabled": false in scene files) and its object's activation take it
// out of the world and put it back; it has no per-frame callbacks. Sizes are in the
// object's local units: the object's scale applies (the controller excepted).
class Collider : public Behaviour {
  public:
    static const char* staticTypeName() { return "Collider"; }
    Collider() = default;
    // A copy (instantiate) gets a world entry of its own once it is enabled.
    Collider(const Collider& other);
    ~Collider() override;

    bool isTrigger() const { return isTrigger_; }
    void setTrigger(bool trigger);
    // The shape's centre in the object's local axes.
    glm::vec3 centre() const { return centre_; }
    void setCentre(glm::vec3 centre);

    // The body that moves this collider: a Rigidbody on the same object, when this is the
    // first collider there.
    Rigidbody* attachedRigidbody() const;
    // In the collision world now: enabled, on an active object, with usable values.
    bool inWorld() const { return inWorld_; }
    ColliderId id() const { return id_; }
    PhysicsScene* physicsScene() const { return scene_; }

    // The shape in world units for an object of this (lossy) scale.
    virtual Shape worldShape(glm::vec3 scale) const = 0;

    void onEnable() override;
    void onDisable() override;
    void validate(std::vector<std::string>& problems) const override;

  protected:
    // Fields every collider has but the controller; subclasses call this first in fields().
    void commonFields(FieldVisitor& v);
    // A shape value changed at run time; the world gets the new shape.
    void shapeChanged();
    // Empty when the shape values are usable, else what is wrong.
    virtual std::string shapeProblem() const = 0;

  private:
    friend class PhysicsScene;
    friend class CharacterController;
    PhysicsScene* scene_ = nullptr;
    ColliderId id_;
    MoverId mover_;  // a controller's capsule; kept here so that teardown needs no cast
    Motion motion_ = Motion::Static;
    std::size_t slot_ = 0;  // place in the scene's list
    bool inWorld_ = false;
    ObjectPose synced_;  // what the world was last given
    int syncedLayer_ = 0;
    bool stalled_ = false;  // its body's simulation broke down once (reported)
    bool isTrigger_ = false;
    glm::vec3 centre_{0.0f};
};

class BoxCollider : public Collider {
    DUSK_BEHAVIOUR(BoxCollider)
  public:
    glm::vec3 size() const { return size_; }
    void setSize(glm::vec3 size);

    Shape worldShape(glm::vec3 scale) const override;
    void fields(FieldVisitor& v) override;

  protected:
    std::string shapeProblem() const override;

  private:
    glm::vec3 size_{1.0f};
};

class SphereCollider : public Collider {
    DUSK_BEHAVIOUR(SphereCollider)
  public:
    float radius() const { return radius_; }
    void setRadius(float radius);

    Shape worldShape(glm::vec3 scale) const override;
    void fields(FieldVisitor& v) override;

  protected:
    std::string shapeProblem() const override;

  private:
    float radius_ = 0.5f;
};

class CapsuleCollider : public Collider {
    DUSK_BEHAVIOUR(CapsuleCollider)
  public:
    float radius() const { return radius_; }
    void setRadius(float radius);
    // Full height, both end caps included.
    float height() const { return height_; }
    void setHeight(float height);
    CapsuleDirection direction() const { return direction_; }
    void setDirection(CapsuleDirection direction);

    Shape worldShape(glm::vec3 scale) const override;
    void fields(FieldVisitor& v) override;

  protected:
    std::string shapeProblem() const override;

  private:
    float radius_ = 0.5f;
    float height_ = 2.0f;
    CapsuleDirection direction_ = CapsuleDirection::Y;
};

// One box of a mesh collider, in the collider's local frame.
struct MeshBox {
    glm::vec3 centre{0.0f};
    glm::vec3 size{1.0f};
    glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
    void fields(FieldVisitor& v) {
        v("centre", centre);
        v("size", size);
        v("rotation", rotation);
    }
};

// Static level geometry as triangles: a list of boxes, and/or vertices with three indices
// per triangle. Many boxes in one mesh collider make one search structure, cheaper than as
// many box colliders. A mesh can not be a rigid body's shape.
class MeshCollider : public Collider {
    DUSK_BEHAVIOUR(MeshCollider)
  public:
    const std::vector<MeshBox>& boxes() const { return boxes_; }
    const std::vector<glm::vec3>& vertices() const { return vertices_; }
    const std::vector<std::int32_t>& triangles() const { return triangles_; }
    void setBoxes(std::vector<MeshBox> boxes);
    void setTriangles(std::vector<glm::vec3> vertices, std::vector<std::int32_t> triangles);

    // The boxes and triangles as one mesh in local units; shared by copies.
    std::shared_ptr<const TriangleMesh> localMesh() const;

    Shape worldShape(glm::vec3 scale) const override;
    void fields(FieldVisitor& v) override;

  protected:
    std::string shapeProblem() const override;

  private:
    std::vector<MeshBox> boxes_;
    std::vector<glm::vec3> vertices_;
    std::vector<std::int32_t> triangles_;
    mutable std::shared_ptr<const TriangleMesh> mesh_;  // built on first use
};

}  // namespace dusk
