// One frame's view of the scene for a renderer: the cameras in drawing order with their
// matrices and viewports, the lights, and the things to draw. Gathering is plain C++, so the
// null renderer and tests see exactly what a GL renderer would draw.
//
// Placement convention: an object looks along its +Z with +Y up and +X to its right (a
// left-handed world, as scene files are written); the view matrix mirrors Z into GL's
// right-handed eye space, which also mirrors triangle winding.
#pragma once

#include <cstdint>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>
#include <vector>

#include "engine/render/render_components.h"
#include "engine/render/skinned_mesh.h"

namespace dusk {

class Runtime;
class StaticLighting;

struct ViewCamera {
    const Camera* camera = nullptr;
    glm::mat4 view{1.0f};
    glm::mat4 projection{1.0f};
    glm::vec3 position{0.0f};
    glm::ivec4 viewport{0};  // x, y, width, height in pixels, from the lower left
};

struct ViewLight {
    LightType type = LightType::Directional;
    glm::vec3 position{0.0f};
    glm::vec3 direction{0.0f, 0.0f, 1.0f};  // where it shines (unit length)
    glm::vec3 color{1.0f};                  // times intensity
    float range = 10.0f;
    float cosCutoff = 0.0f;  // spots: cosine of half the cone
    const Light* source = nullptr;
};

struct ViewSettings {
    glm::vec3 ambient{0.25f, 0.25f, 0.3f};
    bool fog = false;
    glm::vec3 fogColor{0.1f, 0.1f, 0.15f};
    float fogDensity = 0.0f;
};

struct SceneView {
    std::vector<ViewCamera> cameras;          // by depth, lowest first
    std::vector<ViewLight> lights;            // those that give light, in no particular order
    std::vector<const MeshRenderer*> meshes;  // in no particular order
    std::uint64_t meshChanges = 0;  // goes up as mesh renderers go live or stop being live
    std::vector<const SkinnedMeshRenderer*> skinned;
    std::vector<const ParticleSystem*> particles;
    std::vector<const MinimapMarker*> markers;
    ViewSettings settings;                   // the scene's RenderSettings, or the defaults
    const CameraEffects* effects = nullptr;  // the first active one
    double time = 0.0;                       // the runtime's unscaled time, seconds
    // The active scene's baked light, when it has one that fits: its baked lamps are then
    // left out of `lights`.
    const StaticLighting* lighting = nullptr;
};

ViewLight viewLight(const Light& light);

glm::mat4 cameraView(const GameObject& cameraObject);
glm::mat4 cameraProjection(const Camera& camera, float aspect);
// Fills `out` from the runtime's live render components (Runtime::liveList), reusing its
// lists, so a steady frame allocates nothing.
void gatherScene(const Runtime& rt, int width, int height, SceneView& out);
SceneView gatherScene(const Runtime& rt, int width, int height);

// Headless stand-in for the renderer: gathers the scene each frame as a GL renderer would,
// and keeps what it saw for tests.
class NullRenderer {
  public:
    void render(const Runtime& rt, int width, int height) {
        gatherScene(rt, width, height, last_);
        ++frames_;
    }
    const SceneView& lastView() const { return last_; }
    int frames() const { return frames_; }

  private:
    SceneView last_;
    int frames_ = 0;
};

}  // namespace dusk
