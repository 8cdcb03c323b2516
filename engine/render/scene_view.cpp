// Gathering the frame's cameras, lights and drawables from the live scene.
#include "engine/render/scene_view.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/runtime.h"

namespace dusk {

namespace {
template <class T>
bool live(const T* c) {
    return c->enabled();
}
}  // namespace

glm::mat4 cameraView(const GameObject& cameraObject) {
    // Rigid placement only: scale on a camera's parents must not squash the view.
    glm::mat4 world = glm::translate(glm::mat4(1.0f), cameraObject.position()) *
                      glm::mat4_cast(cameraObject.rotation());
    return glm::scale(glm::mat4(1.0f), glm::vec3(1.0f, 1.0f, -1.0f)) * glm::inverse(world);
}

glm::mat4 cameraProjection(const Camera& c, float aspect) {
    float nearClip = std::max(c.nearClip, 1e-4f);
    float farClip = std::max(c.farClip, nearClip * 1.001f);
    if (c.orthographic) {
        float h = c.orthographicSize, w = h * aspect;
        return glm::ortho(-w, w, -h, h, nearClip, farClip);
    }
    float fov = std::clamp(c.fieldOfView, 1.0f, 179.0f);
    return glm::perspective(glm::radians(fov), aspect, nearClip, farClip);
}

SceneView gatherScene(const Runtime& rt, int width, int height) {
    SceneView out;
    for (auto* c : rt.findObjectsOfType<Camera>()) {
        if (!live(c)) continue;
        ViewCamera v;
        v.camera = c;
        glm::vec4 r = glm::clamp(c->viewportRect, glm::vec4(0.0f), glm::vec4(1.0f));
        v.viewport = {int(std::lround(r.x * width)), int(std::lround(r.y * height)),
                      int(std::lround(r.z * width)), int(std::lround(r.w * height))};
        if (v.viewport.z <= 0 || v.viewport.w <= 0) continue;
        v.view = cameraView(c->object());
        v.projection = cameraProjection(*c, float(v.viewport.z) / float(v.viewport.w));
        v.position = c->object().position();
        out.cameras.push_back(v);
    }
    std::stable_sort(
        out.cameras.begin(), out.cameras.end(),
        [](const ViewCamera& a, const ViewCamera& b) { return a.camera->depth < b.camera->depth; });
    for (auto* l : rt.findObjectsOfType<Light>()) {
        if (!live(l) || l->intensity <= 0.0f) continue;
        ViewLight v;
        v.type = l->type;
        v.position = l->object().position();
        v.direction = l->object().forward();
        v.color = glm::vec3(l->color) * l->intensity;
        v.range = std::max(l->range, 0.001f);
        v.cosCutoff = std::cos(glm::radians(std::clamp(l->spotAngle, 1.0f, 179.0f) * 0.5f));
        out.lights.push_back(v);
    }
    for (auto* m : rt.findObjectsOfType<MeshRenderer>())
        if (live(m) && m->mesh && m->material.dissolve < 1.0f) out.meshes.push_back(m);
    for (auto* p : rt.findObjectsOfType<ParticleSystem>())
        if (live(p) && !p->particles().empty()) out.particles.push_back(p);
    for (auto* m : rt.findObjectsOfType<MinimapMarker>())
        if (live(m) && m->visible) out.markers.push_back(m);
    for (auto* s : rt.findObjectsOfType<RenderSettings>())
        if (live(s)) {
            out.settings.ambient = glm::vec3(s->ambientColor);
            out.settings.fog = s->fog;
            out.settings.fogColor = glm::vec3(s->fogColor);
            out.settings.fogDensity = s->fog ? std::max(s->fogDensity, 0.0f) : 0.0f;
            break;
        }
    for (auto* e : rt.findObjectsOfType<CameraEffects>())
        if (live(e)) {
            out.effects = e;
            break;
        }
    return out;
}

}  // namespace dusk
