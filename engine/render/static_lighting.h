// Light baked ahead of time (tools/lightbake): the still lamps' and the moon's light with
// their shadows and a bounce, in a light map over the level's still boxes and planes, and a
// grid of light probes that lights everything else (soldiers, arms, pick-ups, round props).
// What is baked is found the same way by the baker and at load, and named by a key of it:
// a level whose geometry or lamps changed since its bake finds no file of its key and is lit
// as before, by its lamps at draw time.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/scene.h"
#include "engine/render/render_components.h"
#include "engine/render/scene_view.h"

namespace dusk {

// A still mesh of the level: drawn from the light map when `lightmapped` (flat faces only,
// a box or a plane: one chart per face), else only a shadow caster lit by the probes.
struct StaticSurface {
    MeshRenderer* renderer = nullptr;
    std::shared_ptr<const Mesh> mesh;
    glm::mat4 model{1.0f};
    bool lightmapped = false;
};

// What a bake is made of, in the scene's tree order.
struct LightScene {
    std::vector<StaticSurface> surfaces;
    std::vector<Light*> lamps;      // baked: still, unscripted, present at the start
    std::vector<ViewLight> lights;  // the same as the renderer sees them
    glm::vec3 ambient{0.25f, 0.25f, 0.3f};
};

// Whether nothing can move the object or change its look: it carries nothing but passive
// components (renderer, colliders, lights, sound) under parents with no body or animator.
bool stillObject(const GameObject& object);
// Whether the object keeps its place: no body, animator or character on it or above it (a
// lamp on a post, flickering or not; not a muzzle flash on a soldier).
bool stationary(const GameObject& object);

// Still surfaces: active, opaque, lit materials on objects that carry nothing but passive
// components (renderer, colliders, lights, sound) under parents with no body or animator.
// Baked lamps: point, spot and directional lights alone on their object (a script beside
// a light may animate it: those stay dynamic), active when the scene starts.
LightScene gatherLightScene(const Scene& scene);
// Names the geometry, its materials' colours and the baked lamps, to a thousandth.
std::uint64_t lightBakeKey(const LightScene& scene);

// Six colours per cell, the light arriving from +X, -X, +Y, -Y, +Z, -Z; cells in x, then z,
// then y order. Sampled between cells, clamped at the grid's edges.
struct ProbeGrid {
    glm::vec3 origin{0.0f};  // the first cell's centre
    glm::vec3 cell{1.0f};
    glm::ivec3 size{0};
    std::vector<glm::vec3> colors;  // 6 per cell

    bool empty() const { return colors.empty(); }
    std::size_t index(int x, int y, int z) const {
        return (std::size_t(y) * std::size_t(size.z) + std::size_t(z)) * std::size_t(size.x) +
               std::size_t(x);
    }
    void sample(const glm::vec3& at, glm::vec3 out[6]) const;
};

// Light maps are RGBM: colour = rgb * a * kLightmapRange.
inline constexpr float kLightmapRange = 6.0f;

struct BakedLighting {
    std::uint64_t key = 0;
    int atlasWidth = 0, atlasHeight = 0;
    // Second UVs of the lightmapped surfaces, in their order, one per mesh vertex.
    std::vector<std::vector<glm::vec2>> uv2;
    ProbeGrid probes;
};

// "lightmaps/SCENE.KEY.lightmap" (UVs and probes) and "lightmaps/SCENE.KEY.png" (the map).
std::filesystem::path bakedLightingPath(const std::filesystem::path& assetsDir,
                                        const std::string& scene, std::uint64_t key);
// Whether any bake of the scene is in the asset folder (of whatever key).
bool hasBakedLighting(const std::filesystem::path& assetsDir, const std::string& scene);
std::filesystem::path bakedLightmapPicture(const std::filesystem::path& lightingFile);

enum class LightingRead { Ok, Missing, Damaged };
LightingRead readBakedLighting(const std::filesystem::path& file, BakedLighting& out,
                               std::string& why);
// Empty on success, else the error naming the file.
std::string writeBakedLighting(const std::filesystem::path& file, const BakedLighting& baked);

// The scene's baked light, found once the scene's behaviours have started, so that the
// level a story scene shows is in place (tools/lightbake gathers at the same point): before
// the first draw, or headless at the first fixed step after the scene's first frame. A
// frame of real time runs its fixed steps before the starts, and a long first frame (the
// load) would otherwise look before the level is switched on. Surfaces and lamps it bakes
// are marked on their components (MeshRenderer::lightmapSurface, Light::baked) for the
// scene view.
class StaticLighting : public SceneSystem {
  public:
    explicit StaticLighting(Scene& scene) : scene_(&scene) {}
    void sceneStarted() override;
    void fixedStep(float dt) override;
    // Finds the bake now if it is still to be found (the scene view, before it draws).
    void resolvePending();
    // Finds the bake of the scene as it stands now.
    void resolve();

    bool loaded() const { return loaded_; }
    const BakedLighting& baked() const { return baked_; }
    const std::filesystem::path& picture() const { return picture_; }
    // The lightmapped surface at `index`, whose renderer is checked by the caller.
    struct Surface {
        const MeshRenderer* renderer;
        std::shared_ptr<const Mesh> mesh;
    };
    const std::vector<Surface>& surfaces() const { return surfaces_; }

    static StaticLighting* of(const Scene& scene) { return scene.system<StaticLighting>(); }

  private:
    Scene* scene_;
    bool pending_ = false;
    long startedFrame_ = 0;  // the runtime's frame count when the scene started
    bool loaded_ = false;
    BakedLighting baked_;
    std::filesystem::path picture_;
    std::vector<Surface> surfaces_;
};

void registerStaticLighting();

}  // namespace dusk
