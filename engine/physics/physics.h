// What game code uses of the physics layer: ray casts, sphere overlaps and the screen ray,
// answered by the active scene's collision world, plus the registration of the physics
// components and of the per-scene world.
#pragma once

#include <glm/gtc/quaternion.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <optional>
#include <string>
#include <vector>

#include "engine/physics/character_controller.h"
#include "engine/physics/colliders.h"
#include "engine/physics/physics_scene.h"
#include "engine/physics/physics_types.h"
#include "engine/physics/rigidbody.h"

namespace dusk {

class Context;
class PhysicsWorld;
class Runtime;

// Registers the collider, body and controller components and gives every scene made from
// now on a PhysicsScene. Call once at start-up, before the runtime makes its first scene;
// later calls do nothing.
void registerPhysicsComponents();

// Pointers are good for the rest of the frame (destruction is deferred to its end).
struct RaycastHit {
    Collider* collider = nullptr;
    glm::vec3 point{0.0f};
    glm::vec3 normal{0.0f};  // unit length, facing the ray's origin
    float distance = 0.0f;

    GameObject& object() const { return collider->object(); }
    const std::string& tag() const { return collider->object().tag; }
    Rigidbody* rigidbody() const { return collider->attachedRigidbody(); }
};

struct Ray {
    glm::vec3 origin{0.0f};
    glm::vec3 direction{0.0f, 0.0f, 1.0f};  // unit length
    glm::vec3 at(float distance) const { return origin + direction * distance; }
};

// A perspective camera: it looks along its +Z with +Y up and +X to its right.
struct CameraView {
    glm::vec3 position{0.0f};
    glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
    float verticalFov = 60.0f;  // degrees
    float aspect = 0.0f;        // width over height; 0 takes the screen's
    float nearClip = 0.3f;
};

// Queries go to the active scene's world of one runtime, the one whose context the
// behaviour asking has: `Physics(context()).raycast(...)`. They see what the world held at
// the last fixed step (see PhysicsScene::syncTransforms). Without an active scene or world
// they find nothing. A Physics is a pointer wide; make one where it is used.
class Physics {
  public:
    explicit Physics(const Context& context);

    // The nearest collider on the ray within maxDistance whose layer is in the mask;
    // triggers only when asked for. A ray does not hit a convex collider it starts inside.
    std::optional<RaycastHit> raycast(glm::vec3 origin, glm::vec3 direction,
                                      float maxDistance = infiniteDistance,
                                      LayerMask mask = allLayers,
                                      TriggerQuery triggers = TriggerQuery::Ignore) const;
    std::optional<RaycastHit> raycast(const Ray& ray, float maxDistance = infiniteDistance,
                                      LayerMask mask = allLayers,
                                      TriggerQuery triggers = TriggerQuery::Ignore) const;
    // Every collider on the ray, nearest first.
    std::vector<RaycastHit> raycastAll(glm::vec3 origin, glm::vec3 direction,
                                       float maxDistance = infiniteDistance,
                                       LayerMask mask = allLayers,
                                       TriggerQuery triggers = TriggerQuery::Ignore) const;
    // The colliders that reach into the sphere.
    std::vector<Collider*> overlapSphere(glm::vec3 centre, float radius, LayerMask mask = allLayers,
                                         TriggerQuery triggers = TriggerQuery::Ignore) const;

    void syncTransforms() const;
    // The active scene's system, or nullptr.
    PhysicsScene* activeScene() const;

    // The ray from the camera through a screen point (pixels from the lower left of a
    // screen of `screenSize` pixels), starting on the near plane.
    static Ray screenPointToRay(const CameraView& camera, glm::vec2 screenPoint,
                                glm::vec2 screenSize);

    // On the colliders' own scene.
    static void ignoreCollision(Collider& a, Collider& b, bool ignore = true);
    // Which layers touch, for every scene's world (all pairs by default).
    static void setLayersCollide(int layerA, int layerB, bool collide);
    static bool layersCollide(int layerA, int layerB);
    // Gravity for rigid bodies in every scene's world; default (0, -9.81, 0).
    static void setGravity(glm::vec3 gravity);
    static glm::vec3 gravity();

  private:
    PhysicsWorld* activeWorld() const;
    const Runtime* runtime_;
};

}  // namespace dusk
