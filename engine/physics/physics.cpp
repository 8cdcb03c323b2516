// Game-facing queries on the active scene's world, the screen ray, and registration.
#include "engine/physics/physics.h"

#include <cmath>
#include <sstream>

#include "engine/core/context.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/physics/ragdoll.h"

namespace dusk {

// Each query looks up the active scene's PhysicsScene at the moment of the call, takes its world
// if there is one, and turns the world's hits into component pointers. Without a scene or world
// the result is empty. Layer rules and gravity go through PhysicsScene's static functions, so
// setting them needs no active scene. The scene lookup relies on the system factory registered
// here, which is why registration has to come before the first scene is made.
void registerPhysicsComponents() {
    static bool done = false;
    if (done) return;
    done = true;
    registerComponent<BoxCollider>();
    registerComponent<SphereCollider>();
    registerComponent<CapsuleCollider>();
    registerComponent<MeshCollider>();
    registerComponent<Rigidbody>();
    registerComponent<CharacterController>();
    registerComponent<Ragdoll>();
    Scene::registerSystemFactory([](Scene& scene) {
        scene.addSystem(typeid(PhysicsScene), std::make_unique<PhysicsScene>(scene));
    });
}

namespace {

// Hits that map to no component are dropped here, so a RaycastHit that leaves this file has a
// non-null collider; its accessors dereference that pointer unchecked.
std::optional<RaycastHit> toHit(const RayHit& h) {
    Collider* c = PhysicsScene::colliderOfUserId(h.userId);
    if (!c) return std::nullopt;
    return RaycastHit{c, h.point, h.normal, h.distance};
}

}  // namespace

// Keeps a pointer to the runtime and no scene, so one Physics follows a change of active scene;
// the runtime must outlive it.
Physics::Physics(const Context& context) : runtime_(&context.runtime()) {}

PhysicsScene* Physics::activeScene() const {
    Scene* s = runtime_->activeScene();
    return s ? s->system<PhysicsScene>() : nullptr;
}

PhysicsWorld* Physics::activeWorld() const {
    PhysicsScene* ps = activeScene();
    return ps && ps->hasWorld() ? &ps->world() : nullptr;
}

std::optional<RaycastHit> Physics::raycast(glm::vec3 origin, glm::vec3 direction, float maxDistance,
                                           LayerMask mask, TriggerQuery triggers) const {
    PhysicsWorld* w = activeWorld();
    if (!w) return std::nullopt;
    const auto hit = w->rayCast(origin, direction, maxDistance, mask, triggers);
    if (!hit) return std::nullopt;
    // When the nearest hit has no component, the full cast below supplies the nearest one that
    // has, since it skips such hits and keeps the world's order.
    if (auto found = toHit(*hit)) return found;
    // Only a collider of no component (none such is made here) fails to map.
    for (const RaycastHit& h : raycastAll(origin, direction, maxDistance, mask, triggers)) return h;
    return std::nullopt;
}

std::optional<RaycastHit> Physics::raycast(const Ray& ray, float maxDistance, LayerMask mask,
                                           TriggerQuery triggers) const {
    return raycast(ray.origin, ray.direction, maxDistance, mask, triggers);
}

std::vector<RaycastHit> Physics::raycastAll(glm::vec3 origin, glm::vec3 direction,
                                            float maxDistance, LayerMask mask,
                                            TriggerQuery triggers) const {
    std::vector<RaycastHit> out;
    PhysicsWorld* w = activeWorld();
    if (!w) return out;
    for (const RayHit& h : w->rayCastAll(origin, direction, maxDistance, mask, triggers)) {
        if (auto found = toHit(h)) out.push_back(*found);
    }
    return out;
}

std::vector<Collider*> Physics::overlapSphere(glm::vec3 centre, float radius, LayerMask mask,
                                              TriggerQuery triggers) const {
    std::vector<Collider*> out;
    PhysicsScene* ps = activeScene();
    if (!ps || !ps->hasWorld()) return out;
    for (ColliderId id : ps->world().overlapSphere(centre, radius, mask, triggers)) {
        if (Collider* c = ps->collider(id)) out.push_back(c);
    }
    return out;
}

Ray Physics::screenPointToRay(const CameraView& camera, glm::vec2 screenPoint,
                              glm::vec2 screenSize) {
    const glm::vec3 forward = camera.rotation * glm::vec3(0.0f, 0.0f, 1.0f);
    // A view of 180 degrees is excluded because the tangent of its half angle is unbounded. The
    // camera's aspect is not checked here, as zero, negative and NaN values fall back to the
    // screen's below.
    const bool usable = std::isfinite(screenSize.x) && std::isfinite(screenSize.y) &&
                        screenSize.x > 0 && screenSize.y > 0 && std::isfinite(screenPoint.x) &&
                        std::isfinite(screenPoint.y) && std::isfinite(camera.verticalFov) &&
                        camera.verticalFov > 0 && camera.verticalFov < 180;
    if (!usable) {
        std::ostringstream out;
        out << "physics: screen ray through (" << screenPoint.x << ", " << screenPoint.y
            << ") of a " << screenSize.x << " x " << screenSize.y << " screen with a "
            << camera.verticalFov << " degree view can not be made; the camera's forward ray "
            << "is used";
        Log::error(out.str());
        return {camera.position, forward};
    }
    const float aspect = camera.aspect > 0 ? camera.aspect : screenSize.x / screenSize.y;
    // Half the view's height at depth 1: 60 degrees gives tan(30) = 0.577.
    const float slope = std::tan(glm::radians(camera.verticalFov) * 0.5f);
    // Maps pixels to -1..1 with the centre at 0: on an 800 x 600 screen (800, 300) becomes (1, 0).
    // Points off the screen pass through and land outside that range.
    const glm::vec2 ndc = screenPoint / screenSize * 2.0f - 1.0f;
    const glm::vec3 local(ndc.x * slope * aspect, ndc.y * slope, 1.0f);
    Ray r;
    r.direction = glm::normalize(camera.rotation * local);
    // Uses the unnormalised vector, whose z is 1, so the origin lies at depth nearClip on a flat
    // plane. With the numbers above and aspect 1.333, local is (0.770, 0, 1) and a nearClip of 0.3
    // starts the ray at (0.231, 0, 0.3) in camera axes.
    r.origin = camera.position + camera.rotation * (local * camera.nearClip);
    return r;
}

void Physics::ignoreCollision(Collider& a, Collider& b, bool ignore) {
    PhysicsScene* ps = a.physicsScene();
    // A collider that holds no scene pointer is looked up through its object; if that finds no
    // scene either, the call has no effect.
    if (!ps && a.gameObject()) ps = PhysicsScene::of(a.object());
    if (ps) ps->setIgnoreCollision(a, b, ignore);
}

void Physics::setLayersCollide(int layerA, int layerB, bool collide) {
    PhysicsScene::setLayersCollide(layerA, layerB, collide);
}

bool Physics::layersCollide(int layerA, int layerB) {
    return PhysicsScene::layersCollide(layerA, layerB);
}

void Physics::setGravity(glm::vec3 gravity) {
    PhysicsScene::setGravity(gravity);
}

glm::vec3 Physics::gravity() {
    return PhysicsScene::gravity();
}

void Physics::syncTransforms() const {
    if (PhysicsScene* ps = activeScene()) ps->syncTransforms();
}

}  // namespace dusk
