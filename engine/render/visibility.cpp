// Bounding spheres, frustum tests and the choice of lights per draw.
#include "engine/render/visibility.h"

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>

namespace dusk {

Sphere worldSphere(const glm::mat4& m, const glm::vec3& lo, const glm::vec3& hi) {
    const glm::vec3 centre = (lo + hi) * 0.5f, half = (hi - lo) * 0.5f;
    const float scale = std::sqrt(std::max({glm::dot(glm::vec3(m[0]), glm::vec3(m[0])),
                                            glm::dot(glm::vec3(m[1]), glm::vec3(m[1])),
                                            glm::dot(glm::vec3(m[2]), glm::vec3(m[2]))}));
    return {glm::vec3(m * glm::vec4(centre, 1.0f)), glm::length(half) * scale};
}

Frustum Frustum::of(const glm::mat4& vp) {
    // Rows of the matrix combined (Gribb and Hartmann); GLM stores columns.
    auto row = [&](int r) { return glm::vec4(vp[0][r], vp[1][r], vp[2][r], vp[3][r]); };
    Frustum f;
    const glm::vec4 w = row(3);
    for (int i = 0; i < 3; ++i) {
        f.planes[std::size_t(2 * i)] = w + row(i);
        f.planes[std::size_t(2 * i + 1)] = w - row(i);
    }
    for (auto& p : f.planes) {
        const float len = glm::length(glm::vec3(p));
        if (len > 0.0f) p /= len;
    }
    return f;
}

bool Frustum::sees(const Sphere& s) const {
    for (const auto& p : planes)
        if (glm::dot(glm::vec3(p), s.centre) + p.w < -s.radius) return false;
    return true;
}

namespace {

// What a point or spot light gives at the sphere's nearest point; 0 when it reaches nothing
// of it. The shader's fall-off is (1 - d / range) squared, the cone its half angle.
float reach(const ViewLight& l, const Sphere& s) {
    const glm::vec3 v = s.centre - l.position;
    const float d = glm::length(v);
    if (d - s.radius >= l.range) return 0.0f;
    if (l.type == LightType::Spot && d > s.radius) {
        // Wholly behind the spot, or farther from the cone's surface than its radius (the
        // cone test of bounding-sphere culling).
        const float along = glm::dot(v, l.direction);
        const float cosA = std::clamp(l.cosCutoff, -1.0f, 1.0f);
        const float sinA = std::sqrt(std::max(0.0f, 1.0f - cosA * cosA));
        const float aside = std::sqrt(std::max(0.0f, d * d - along * along));
        if (along < -s.radius || cosA * aside - along * sinA > s.radius) return 0.0f;
    }
    const float t = std::clamp(1.0f - std::max(0.0f, d - s.radius) / l.range, 0.0f, 1.0f);
    const float bright = std::max({l.color.r, l.color.g, l.color.b});
    return bright * t * t + 1e-6f;  // touching at all beats nothing
}

}  // namespace

namespace {

template <class Each>
LightPick pickAmong(const std::vector<ViewLight>& lights, const Sphere& s, Each&& each) {
    // Lamps inside a large sphere (a floor's) all give it their full light somewhere: among
    // equals the one nearer its middle goes first, so neighbouring pieces of a floor keep
    // the lamps over them rather than the first in the scene.
    struct Scored {
        float score;
        float off;  // from the sphere's centre
        std::uint16_t index;
        bool before(const Scored& o) const {
            return score != o.score ? score > o.score : off < o.off;
        }
    };
    std::array<Scored, kMaxLightsPerDraw> best{};
    int n = 0;
    each([&](std::size_t i) {
        const ViewLight& l = lights[i];
        const bool sun = l.type == LightType::Directional;
        const Scored c{sun ? 1e30f + std::max({l.color.r, l.color.g, l.color.b}) : reach(l, s),
                       sun ? 0.0f : glm::length(l.position - s.centre), std::uint16_t(i)};
        if (c.score <= 0.0f) return;
        if (n == kMaxLightsPerDraw && !c.before(best[std::size_t(n - 1)])) return;
        // Insertion into the short list, brightest first; full ties keep scene order.
        int at = n < kMaxLightsPerDraw ? n++ : n - 1;
        while (at > 0 && c.before(best[std::size_t(at - 1)])) {
            best[std::size_t(at)] = best[std::size_t(at - 1)];
            --at;
        }
        best[std::size_t(at)] = c;
    });
    LightPick pick;
    pick.count = n;
    for (int i = 0; i < n; ++i) pick.index[std::size_t(i)] = best[std::size_t(i)].index;
    return pick;
}

}  // namespace

LightPick pickLights(const std::vector<ViewLight>& lights, const Sphere& s) {
    const std::size_t most = std::min<std::size_t>(lights.size(), 65535);
    return pickAmong(lights, s, [&](auto&& visit) {
        for (std::size_t i = 0; i < most; ++i) visit(i);
    });
}

LightPick pickLights(const std::vector<ViewLight>& lights,
                     const std::vector<std::uint16_t>& candidates, const Sphere& s) {
    return pickAmong(lights, s, [&](auto&& visit) {
        for (std::uint16_t i : candidates)
            if (i < lights.size()) visit(i);
    });
}

LightPick pickLights(const std::vector<ViewLight>& lights,
                     const std::vector<std::uint16_t>& candidates, const Sphere& s,
                     const glm::vec3& viewer) {
    LightPick pick = pickLights(lights, candidates, s);
    // By distance from the camera in ranges: the same order on every draw, so neighbouring
    // pieces of one floor split a lamp the same way and show no seam between them.
    auto nearness = [&](std::uint16_t i) {
        const ViewLight& l = lights[i];
        if (l.type == LightType::Directional) return -1.0f;
        return glm::length(l.position - viewer) / std::max(l.range, 1e-6f);
    };
    // Insertion, stable, on at most eight (std::stable_sort would take a buffer each draw).
    for (int i = 1; i < pick.count; ++i) {
        const std::uint16_t moving = pick.index[std::size_t(i)];
        const float key = nearness(moving);
        int at = i;
        for (; at > 0 && key < nearness(pick.index[std::size_t(at - 1)]); --at)
            pick.index[std::size_t(at)] = pick.index[std::size_t(at - 1)];
        pick.index[std::size_t(at)] = moving;
    }
    return pick;
}

void lightsInView(const std::vector<ViewLight>& lights, const Frustum& view,
                  std::vector<std::uint16_t>& out) {
    out.clear();
    const std::size_t most = std::min<std::size_t>(lights.size(), 65535);
    for (std::size_t i = 0; i < most; ++i) {
        const ViewLight& l = lights[i];
        if (l.type == LightType::Directional || view.sees({l.position, l.range}))
            out.push_back(std::uint16_t(i));
    }
}

}  // namespace dusk
