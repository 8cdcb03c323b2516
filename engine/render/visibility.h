// What a draw needs to know about where it is: its bounding sphere in the world, whether a
// camera's frustum holds it, and which lights reach it. Plain maths, so the choices the GL
// renderer makes each frame are tested without a context.
#pragma once

#include <array>
#include <cstdint>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>
#include <vector>

#include "engine/render/scene_view.h"

namespace dusk {

struct Sphere {
    glm::vec3 centre{0.0f};
    float radius = 0.0f;
};

// The sphere around a local box under `model` (scale included, the largest axis counts).
Sphere worldSphere(const glm::mat4& model, const glm::vec3& boundsMin, const glm::vec3& boundsMax);

// The six planes of a view-projection's clip volume, facing inwards.
struct Frustum {
    std::array<glm::vec4, 6> planes;
    static Frustum of(const glm::mat4& viewProjection);
    // False only when the sphere lies wholly outside one plane.
    bool sees(const Sphere& s) const;
};

// Most lights one draw is lit by (the shader's array size).
constexpr int kMaxLightsPerDraw = 8;

struct LightPick {
    std::array<std::uint16_t, kMaxLightsPerDraw> index{};  // into the view's lights
    int count = 0;
    bool operator==(const LightPick& o) const {
        if (count != o.count) return false;
        for (int i = 0; i < count; ++i)
            if (index[std::size_t(i)] != o.index[std::size_t(i)]) return false;
        return true;
    }
};

// The lights that reach the sphere, at most kMaxLightsPerDraw: directional lights first
// (they reach everything), then point and spot lights whose range and cone touch it, by the
// light they give at its nearest point (brightest first). A lamp that reaches nothing is
// never picked.
LightPick pickLights(const std::vector<ViewLight>& lights, const Sphere& s);
// The same among the lights a camera can see the work of (`candidates`, from
// lightsInView): a lamp whose whole reach lies outside the view lights no pixel of it,
// however large the mesh (a valley floor) it would reach.
LightPick pickLights(const std::vector<ViewLight>& lights,
                     const std::vector<std::uint16_t>& candidates, const Sphere& s);
// The same lights, then ordered for a camera at `viewer`: directional ones first, then the
// lamps by their distance from it in ranges (a lamp the camera stands in first). A draw's
// first lamps are lit per pixel and the rest per vertex, so the lamps around the player keep
// their sharp pools.
LightPick pickLights(const std::vector<ViewLight>& lights,
                     const std::vector<std::uint16_t>& candidates, const Sphere& s,
                     const glm::vec3& viewer);
// Into `out`, the lights whose reach touches the frustum (directional ones always).
void lightsInView(const std::vector<ViewLight>& lights, const Frustum& view,
                  std::vector<std::uint16_t>& out);

}  // namespace dusk
