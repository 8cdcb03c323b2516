// The scene's navigation: geometry from the static colliders, the mesh, cover, the crowd.
#include "engine/ai/navigation.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <glm/geometric.hpp>
#include <string>

#include "engine/ai/baked_navmesh.h"
#include "engine/ai/soldier.h"
#include "engine/ai/soldier_figure.h"
#include "engine/core/context.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/physics/physics.h"
#include "engine/physics/ragdoll.h"

namespace dusk {
namespace {

// Height of the ray that decides whether a border is tall enough to crouch behind.
constexpr float kCoverTestHeight = 1.1f;
// Each point along the border costs a ray at build, and Soldier::findCover scans the whole list of
// spots. The spacing is not part of navBakeKey, so after a change here baked files keep their old
// spots until they are baked again.
constexpr float kCoverSpacing = 1.5f;

// Turns one collider into world-space triangles or a box. Spheres and capsules go in as the box
// around them, turned with the object, so their corners reach a little past the real shape.
void addCollider(NavGeometry& g, Collider& c) {
    const GameObject& o = c.object();
    const ObjectPose pose = worldPose(o);
    const Shape shape = c.worldShape(pose.scale);
    // Scale, then rotation, then position: an unrotated object at (5, 0, 0) with scale 2 and
    // centre (0, 1, 0) gives (5, 2, 0).
    const glm::vec3 centre = pose.position + pose.rotation * (pose.scale * c.centre());
    const glm::vec3 axes[3] = {pose.rotation * glm::vec3(1, 0, 0),
                               pose.rotation * glm::vec3(0, 1, 0),
                               pose.rotation * glm::vec3(0, 0, 1)};
    switch (shape.kind) {
        case ShapeKind::Box:
            g.addBox(centre, axes, shape.size * 0.5f);
            break;
        case ShapeKind::Sphere:
            g.addBox(centre, axes, glm::vec3(shape.radius));
            break;
        case ShapeKind::Capsule: {
            glm::vec3 half(shape.radius);
            // Never less than the radius: radius 0.5 and height 2 give a half length of 1, while
            // height 0.6 gives 0.5 and not 0.3.
            half[shape.axis] = std::max(shape.radius, shape.height * 0.5f);
            g.addBox(centre, axes, half);
            break;
        }
        case ShapeKind::Mesh: {
            if (!shape.mesh) break;
            const auto& v = shape.mesh->vertices;
            const auto& idx = shape.mesh->indices;
            // Only rotated and moved, since worldShape was already given the scale.
            auto world = [&](std::uint32_t i) { return centre + pose.rotation * v[i]; };
            // One or two indices left over at the end are ignored, and a triangle that names a
            // vertex outside the list is dropped alone, without giving up the rest of the mesh.
            for (std::size_t t = 0; t + 2 < idx.size(); t += 3) {
                if (idx[t] >= v.size() || idx[t + 1] >= v.size() || idx[t + 2] >= v.size())
                    continue;
                g.addTriangle(world(idx[t]), world(idx[t + 1]), world(idx[t + 2]));
            }
            break;
        }
    }
}

// Level geometry: solid colliders that do not move (no body, not a walker, not a trigger).
void gather(NavGeometry& g, GameObject& o) {
    // An inactive object ends the descent here, so its children are left out too.
    if (!o.activeInHierarchy()) return;
    for (auto* c : o.getComponents<Collider>()) {
        if (!c->inWorld() || c->isTrigger() || c->attachedRigidbody()) continue;
        if (dynamic_cast<CharacterController*>(c)) continue;
        addCollider(g, *c);
    }
    // Own colliders first, then the children in order. This order reaches navBakeKey, so
    // reordering objects makes a new key even when the level looks the same.
    for (std::size_t i = 0; i < o.childCount(); ++i) gather(g, *o.child(i));
}

// Depth first, an object before its children; the first settings found win. Unlike gather, it does
// not ask whether the object is active.
const NavMeshSettings* findSettings(const GameObject& o) {
    if (auto* s = o.getComponent<NavMeshSettings>()) return s;
    for (std::size_t i = 0; i < o.childCount(); ++i)
        if (auto* s = findSettings(*o.child(i))) return s;
    return nullptr;
}

}  // namespace

void NavMeshSettings::validate(std::vector<std::string>& problems) const {
    // Written as a negated range so that NaN, which fails both comparisons, is reported as well.
    // The limits themselves are refused.
    if (!(agentRadius > 0.05f && agentRadius < 5.0f))
        problems.push_back("agentRadius " + std::to_string(agentRadius) +
                           " must lie between 0.05 and 5");
    if (!(agentHeight > 0.2f && agentHeight < 10.0f))
        problems.push_back("agentHeight " + std::to_string(agentHeight) +
                           " must lie between 0.2 and 10");
}

Navigation::Navigation(Scene& scene) : scene_(&scene) {}
Navigation::~Navigation() {
    // A scene drops its systems before its objects: the soldiers still alive must not
    // reach back into this one when they go.
    // Through handles: one that went without signing off is skipped, not touched.
    for (const Ref<Soldier>& s : refs_)
        if (Soldier* live = s.get()) live->navigationGone();
}

// nullptr for an object outside any scene, so callers check before use.
Navigation* Navigation::of(const GameObject& object) {
    Scene* s = object.scene();
    return s ? s->system<Navigation>() : nullptr;
}

Navigation* Navigation::active(const Context& context) {
    Scene* s = context.runtime().activeScene();
    return s ? s->system<Navigation>() : nullptr;
}

// One set of sums for the whole process: the soldiers and crowds of all scenes add to it until
// someone clears it.
AiTimings& Navigation::timings() {
    static AiTimings t;
    return t;
}

void Navigation::sceneStarted() {
    for (const auto& root : scene_->roots())
        if (findSettings(*root)) {
            // Goes through mesh() and not build(): a soldier enabled earlier may have built the
            // mesh already, and building again would drop its agent.
            mesh();
            return;
        }
}

NavMesh* Navigation::mesh() {
    // Tests tried_ and not mesh_, since soldiers ask each step and a level with no walkable
    // surface would otherwise be built anew each time.
    if (!tried_) build();
    return mesh_.get();
}

// The reference is to the member itself, so pointers to single spots do not outlive a rebuild();
// Soldier::findCover copies the position it picks.
const std::vector<CoverSpot>& Navigation::cover() {
    if (!tried_) build();
    return cover_;
}

void Navigation::rebuild() {
    tried_ = false;
    mesh_.reset();
    // Cleared here because build() can end without touching the list, when the mesh fails or there
    // is no physics world.
    cover_.clear();
    build();
}

// Takes the walker size, gathers the colliders and forms their key, then tries the baked file of
// that key. Only if that gives nothing does it run the full build and the search for cover, and
// while baking it writes the result out.
void Navigation::build() {
    tried_ = true;
    // Settings give only radius and height; climb, slope and cell sizes keep the defaults of
    // NavAgentSize, but still count in the key.
    NavAgentSize size;
    for (const auto& root : scene_->roots())
        if (const NavMeshSettings* s = findSettings(*root)) {
            size.radius = s->agentRadius;
            size.height = s->agentHeight;
            break;
        }
    NavGeometry geometry;
    for (const auto& root : scene_->roots()) gather(geometry, *root);
    const std::uint64_t key = navBakeKey(geometry, size);
    const Runtime* rt = scene_->runtime();
    // Without a runtime there is no assets folder; the empty path then turns off both reading and
    // writing.
    const std::filesystem::path file =
        rt ? bakedNavMeshPath(rt->config().assetsDir, scene_->name(), key)
           : std::filesystem::path();
    if (!file.empty() && !baking() && loadBaked(file, key, size)) return;

    std::string error;
    mesh_ = NavMesh::build(geometry, size, &error);
    if (!mesh_) {
        Log::error("Navigation mesh of " + scene_->name() + ": " + error +
                   "; its soldiers stand still");
        return;
    }
    PhysicsScene* ps = scene_->system<PhysicsScene>();
    // Cover needs rays, so without a physics world the mesh still works but has no spots.
    PhysicsWorld* world = ps && ps->hasWorld() ? &ps->world() : nullptr;
    if (world) {
        // With the default radius of 0.4 the ray goes 1.0 unit past the border point; a wall
        // farther off gives no cover.
        const float reach = size.radius + 0.6f;
        cover_ = mesh_->findCover(kCoverSpacing, [&](const glm::vec3& p, const glm::vec3& out) {
            return world->rayCast(p + glm::vec3(0, kCoverTestHeight, 0), out, reach).has_value();
        });
    }
    char line[160];
    std::snprintf(line, sizeof line, "Navigation mesh of %s: %d polygons, %zu cover spots, %.1f ms",
                  scene_->name().c_str(), mesh_->polygonCount(), cover_.size(),
                  static_cast<double>(mesh_->buildMilliseconds()));
    Log::info(line);
    // A failed write is only logged: the mesh just built stays in use.
    if (baking() && !file.empty()) {
        if (std::string e = writeBakedNavMesh(file, {key, mesh_->data(), cover_}); !e.empty())
            Log::error("Navigation mesh of " + scene_->name() + " not baked: " + e);
        else
            Log::info("Navigation mesh of " + scene_->name() + " baked into " + file.string());
    }
}

// Sets mesh_ and cover_ together or returns false with mesh_ empty and cover_ untouched, so
// build() can carry on from there.
bool Navigation::loadBaked(const std::filesystem::path& file, std::uint64_t key,
                           const NavAgentSize& size) {
    // Any fault below falls back to building at load, which is always right, only slower.
    const std::string who = "Navigation mesh of " + scene_->name() + ": ";
    const std::string rebuilt = "; built at load (tools/bake_navmesh makes it again)";
    BakedNavMesh baked;
    std::string why;
    switch (readBakedNavMesh(file, baked, why)) {
        case BakedRead::Missing:
            // Files of the scene, none of this geometry: the level changed since the bake.
            if (!bakedNavMeshFiles(file.parent_path().parent_path(), scene_->name()).empty())
                Log::warning(who + "no baked file " + file.filename().string() +
                             "; the scene's baked files are of other level geometry or walker "
                             "size" +
                             rebuilt);
            else
                Log::info(who + "no baked file " + file.string() + rebuilt);
            return false;
        case BakedRead::Damaged:
            Log::error(who + "the baked file " + file.string() + " is damaged: " + why + rebuilt);
            return false;
        case BakedRead::Ok:
            break;
    }
    // The name already holds the key, but a file that was copied or renamed would carry another
    // one inside.
    if (baked.key != key) {
        Log::warning(who + "the baked file " + file.string() +
                     " is of other level geometry or walker size" + rebuilt);
        return false;
    }
    // Started after the file was read and checked, so the logged time covers only setting up the
    // mesh from its data.
    const auto started = std::chrono::steady_clock::now();
    mesh_ = NavMesh::fromData(baked.mesh, size, &why);
    if (!mesh_) {
        Log::error(who + "the baked file " + file.string() + " is damaged: " + why + rebuilt);
        return false;
    }
    cover_ = std::move(baked.cover);
    char line[200];
    std::snprintf(
        line, sizeof line, "%d polygons, %zu cover spots from its baked file, %.1f ms",
        mesh_->polygonCount(), cover_.size(),
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started)
            .count());
    Log::info(who + line);
    return true;
}

// A reference, so a tool can switch it on. build() reads it at the moment it runs, so it must be
// set before a scene's mesh is first asked for.
bool& Navigation::baking() {
    static bool on = false;
    return on;
}

void Navigation::fixedStep(float dt) {
    // Uses mesh_ directly, so a step never sets off a build.
    if (!mesh_ || mesh_->agentCount() == 0) return;
    ScopedTimer t(timings().navSeconds);
    mesh_->updateCrowd(dt);
}

// Adding the same soldier twice changes nothing. Both lists grow and shrink together: the plain
// pointers for quick searches, the handles for the destructor.
void Navigation::addSoldier(Soldier* s) {
    if (std::find(soldiers_.begin(), soldiers_.end(), s) != soldiers_.end()) return;
    soldiers_.push_back(s);
    refs_.emplace_back(s);
}

// Erasing shifts the list, so this must not be called from inside a loop over soldiers().
void Navigation::removeSoldier(Soldier* s) {
    soldiers_.erase(std::remove(soldiers_.begin(), soldiers_.end(), s), soldiers_.end());
    refs_.erase(std::remove(refs_.begin(), refs_.end(), Ref<Soldier>(s)), refs_.end());
}

// Handles of bodies already destroyed go first, so that the counts below are of live ones and the
// front is the oldest still there.
void Navigation::addBody(GameObject* body) {
    bodies_.erase(std::remove_if(bodies_.begin(), bodies_.end(),
                                 [](const Ref<GameObject>& b) { return !b.get(); }),
                  bodies_.end());
    bodies_.emplace_back(body);
    std::size_t falling = 0;
    // Walks from newest to oldest and counts only ragdolls still moving. With six falling and a
    // seventh just added, the count passes kMaxRagdolls at the oldest, and that one stops.
    for (auto it = bodies_.rbegin(); it != bodies_.rend(); ++it) {
        GameObject* o = it->get();
        Ragdoll* r = o ? o->getComponent<Ragdoll>() : nullptr;
        if (!r || !r->simulating()) continue;
        if (++falling > kMaxRagdolls) r->stop();
    }
    // Bodies come one at a time, so removing one is enough: the 17th sends the oldest away and
    // leaves 16.
    if (bodies_.size() <= kMaxBodies) return;
    if (GameObject* oldest = bodies_.front().get()) oldest->context().runtime().destroy(oldest);
    bodies_.erase(bodies_.begin());
}

void registerAiComponents() {
    // A second call would otherwise add a second factory, and with it a second Navigation for each
    // new scene.
    static bool done = false;
    if (done) return;
    done = true;
    registerComponent<NavMeshSettings>();
    registerComponent<Soldier>();
    registerComponent<SoldierFigure>();
    Scene::registerSystemFactory([](Scene& scene) {
        scene.addSystem(typeid(Navigation), std::make_unique<Navigation>(scene));
    });
}

}  // namespace dusk
