// Gathering the frame's cameras, lights and drawables from the live render components.
#include "engine/render/scene_view.h"

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/runtime.h"
#include "engine/render/static_lighting.h"

namespace dusk {

// Turns the runtime's live components into one SceneView. Each camera gets a pixel viewport, a
// view and a projection matrix and is sorted into drawing order; lights are copied into plain
// values, while meshes, particles and markers are passed on as pointers to the components, so the
// view must not be used after those are gone. Static lighting is settled before the lights,
// because it decides which of them are left out.
glm::mat4 cameraView(const GameObject& cameraObject) {
    // Rigid placement only: scale on a camera's parents must not squash the view.
    glm::mat4 world = glm::translate(glm::mat4(1.0f), cameraObject.position()) *
                      glm::mat4_cast(cameraObject.rotation());
    // Flips Z after the move into camera space: a point 5 units ahead of the camera ends at z =
    // -5, in front of the eye as GL expects.
    return glm::scale(glm::mat4(1.0f), glm::vec3(1.0f, 1.0f, -1.0f)) * glm::inverse(world);
}

glm::mat4 cameraProjection(const Camera& c, float aspect) {
    // Keeps the planes apart and above 0 whatever the fields hold, since equal planes would divide
    // by zero in the matrix.
    float nearClip = std::max(c.nearClip, 1e-4f);
    float farClip = std::max(c.farClip, nearClip * 1.001f);
    if (c.orthographic) {
        // Half extents: a size of 10 at aspect 2 shows 40 by 20 world units.
        float h = c.orthographicSize, w = h * aspect;
        return glm::ortho(-w, w, -h, h, nearClip, farClip);
    }
    float fov = std::clamp(c.fieldOfView, 1.0f, 179.0f);
    return glm::perspective(glm::radians(fov), aspect, nearClip, farClip);
}

ViewLight viewLight(const Light& l) {
    ViewLight v;
    v.type = l.type;
    v.position = l.object().position();
    const glm::vec3 f = l.object().forward();
    const float len = glm::length(f);
    // A forward of zero length can not be normalised, so +Z stands in.
    v.direction = len > 0.0f ? f / len : glm::vec3(0.0f, 0.0f, 1.0f);
    v.color = glm::vec3(l.color) * l.intensity;
    v.range = std::max(l.range, 0.001f);
    // spotAngle is the full cone, hence the half: 30 degrees gives the cosine of 15, about 0.966.
    v.cosCutoff = std::cos(glm::radians(std::clamp(l.spotAngle, 1.0f, 179.0f) * 0.5f));
    v.source = &l;
    return v;
}

void gatherScene(const Runtime& rt, int width, int height, SceneView& out) {
    // The runtime's live lists of the render components: nothing here walks the tree.
    const auto& cameras = rt.liveList<Camera>();
    out.cameras.clear();
    out.lights.clear();
    out.meshes.clear();
    out.skinned.clear();
    out.particles.clear();
    out.markers.clear();
    out.settings = {};
    out.effects = nullptr;
    out.time = rt.time().unscaledTime;

    // Cameras of one depth draw in the order they went live.
    thread_local std::vector<std::pair<std::uint64_t, ViewCamera>> cams;
    // The scratch list keeps its memory between calls on a thread, so the last call's cameras must
    // be cleared.
    cams.clear();
    std::size_t i = 0;
    for (const Camera* c : cameras) {
        // Counts before the skip below, so that `i` stays in step with the live list.
        const std::uint64_t order = cameras.orderOf(i++);
        ViewCamera v;
        v.camera = c;
        glm::vec4 r = glm::clamp(c->viewportRect, glm::vec4(0.0f), glm::vec4(1.0f));
        v.viewport = {int(std::lround(r.x * width)), int(std::lround(r.y * height)),
                      int(std::lround(r.z * width)), int(std::lround(r.w * height))};
        // An empty viewport shows nothing, and its height would be a zero divisor for the aspect.
        if (v.viewport.z <= 0 || v.viewport.w <= 0) continue;
        v.view = cameraView(c->object());
        v.projection = cameraProjection(*c, float(v.viewport.z) / float(v.viewport.w));
        v.position = c->object().position();
        cams.emplace_back(order, v);
    }
    // std::sort does not keep equal elements in order, so the live order breaks ties.
    std::sort(cams.begin(), cams.end(), [](const auto& a, const auto& b) {
        if (a.second.camera->depth != b.second.camera->depth)
            return a.second.camera->depth < b.second.camera->depth;
        return a.first < b.first;
    });
    for (auto& [order, v] : cams) out.cameras.push_back(v);

    StaticLighting* lighting = rt.activeScene() ? StaticLighting::of(*rt.activeScene()) : nullptr;
    if (lighting) lighting->resolvePending();
    out.lighting = lighting && lighting->loaded() ? lighting : nullptr;
    for (const Light* l : rt.liveList<Light>()) {
        // Baked lights are skipped only while baked lighting is loaded; without it they are
        // gathered like the others. The negated test also drops a NaN intensity.
        if (!(l->intensity > 0.0f) || (out.lighting && l->baked)) continue;
        out.lights.push_back(viewLight(*l));
    }
    const auto& meshes = rt.liveList<MeshRenderer>();
    out.meshChanges = meshes.changes();
    // Renderers without a mesh or fully dissolved are left out.
    for (const MeshRenderer* m : meshes)
        if (m->mesh && m->material.dissolve < 1.0f) out.meshes.push_back(m);
    for (const SkinnedMeshRenderer* m : rt.liveList<SkinnedMeshRenderer>())
        if (m->mesh && m->material.dissolve < 1.0f) out.skinned.push_back(m);
    for (const ParticleSystem* p : rt.liveList<ParticleSystem>())
        if (!p->particles().empty()) out.particles.push_back(p);
    for (const MinimapMarker* m : rt.liveList<MinimapMarker>())
        if (m->visible) out.markers.push_back(m);
    // With no live RenderSettings the defaults set above remain.
    if (const RenderSettings* s = rt.liveList<RenderSettings>().first()) {
        out.settings.ambient = glm::vec3(s->ambientColor);
        out.settings.fog = s->fog;
        out.settings.fogColor = glm::vec3(s->fogColor);
        out.settings.fogDensity = s->fog ? std::max(s->fogDensity, 0.0f) : 0.0f;
    }
    out.effects = rt.liveList<CameraEffects>().first();
}

// Builds fresh lists on each call; use the overload above to reuse them from frame to frame.
SceneView gatherScene(const Runtime& rt, int width, int height) {
    SceneView out;
    gatherScene(rt, width, height, out);
    return out;
}

}  // namespace dusk
