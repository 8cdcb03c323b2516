// The collision world of one scene, as a scene system: it holds the world of the scene's
// collider components, brings them to their objects' placement before each fixed step,
// steps the world, moves the objects of rigid bodies, and calls the trigger callbacks of
// the behaviours on both objects of each trigger entry and exit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "engine/core/handle.h"
#include "engine/core/scene.h"
#include "engine/physics/physics_world.h"

namespace dusk {

class Collider;
struct ObjectPose;

class PhysicsScene : public SceneSystem {
  public:
    explicit PhysicsScene(Scene& scene);
    ~PhysicsScene() override;
    PhysicsScene(const PhysicsScene&) = delete;
    PhysicsScene& operator=(const PhysicsScene&) = delete;

    // The system of the object's scene; nullptr when it has none (registerPhysicsComponents
    // was not called before the scene was made).
    static PhysicsScene* of(const GameObject& object);

    Scene& scene() const { return *scene_; }
    // Made on first use, so scenes without colliders cost nothing.
    PhysicsWorld& world();
    bool hasWorld() const { return world_ != nullptr; }

    // Per fixed step, after the behaviours' fixedUpdate: sync, step, move bodies' objects,
    // then trigger callbacks.
    void fixedStep(float dt) override;
    // An object that is hidden or destroyed leaves the volumes it was in: the volumes'
    // behaviours hear the exit at once, while the leaving collider still exists.
    void objectActivityChanged(GameObject& object, bool active) override;

    // Gives every collider its object's current placement, layer and scale. Done before
    // each step; queries between steps see the placements of the last one, except for
    // character controllers (moved at once) and colliders enabled since.
    void syncTransforms();

    // The collider component behind a world collider; nullptr when it is gone.
    Collider* collider(ColliderId id) const;
    static Collider* colliderOfUserId(std::uint64_t userId);
    // Colliders in the world now (enabled ones on active objects).
    std::size_t colliderCount() const;

    // Keeps two colliders from touching while both exist (see PhysicsWorld).
    void setIgnoreCollision(Collider& a, Collider& b, bool ignore);

    // Settings shared by every scene's world, present and future.
    static void setGravity(glm::vec3 gravity);
    static glm::vec3 gravity();
    static void setLayersCollide(int layerA, int layerB, bool collide);
    static bool layersCollide(int layerA, int layerB);

    // ---- Called by the components
    void attach(Collider& c);   // enabled on an active object
    void detach(Collider& c);   // disabled or hidden
    void forget(Collider& c);   // destroyed, or moved to another scene
    void refresh(Collider& c);  // its shape, trigger flag or body changed

  private:
    // False, with the fault logged, when the component's values are not usable.
    bool describe(Collider& c, ColliderDesc& desc, ObjectPose& pose);
    void place(Collider& c, const ObjectPose& pose);
    void stall(Collider& c);
    void applyIgnores(Collider& c);
    void dispatch();
    void deliver(const TriggerEvent& e);
    bool receives(const GameObject& object) const;
    void migrateStrays();

    Scene* scene_;
    std::unique_ptr<PhysicsWorld> world_;
    std::vector<Collider*> members_;  // with a world entry; Collider::slot_ indexes this
    std::vector<std::pair<Ref<Collider>, Ref<Collider>>> ignored_;
    bool dispatching_ = false;
    const GameObject* leaving_ = nullptr;  // its subtree hears no callbacks while it goes
    bool tearingDown_ = false;             // the scene is being unloaded
};

}  // namespace dusk
