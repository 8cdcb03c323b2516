// The light baker on small yards: a lamp's light on an open floor reaches every texel to the
// chart's edge (no acne, no dark border), a box shadows the floor under it and a lamp's own
// post does not, a wall lets no
// light through to its far side (on the floor nor in the probes), and no two faces share
// texels of the atlas.
#include "tools/lightbake/lightbake.h"

#include <gtest/gtest.h>

#include <cmath>
#include <glm/geometric.hpp>

#include "engine/render/render_components.h"
#include "tests/support/runtime_fixture.h"

namespace dusk {
namespace {

class LightBake : public test::RuntimeTest {
  protected:
    void SetUp() override {
        RuntimeTest::SetUp();
        registerRenderComponents();
        // No sky: what reaches a texel is the lamp's, directly or bounced.
        rt->createObject("Settings")->addComponent<RenderSettings>()->ambientColor =
            glm::vec4(0, 0, 0, 1);
    }
    MeshRenderer* mesh(const char* shape, glm::vec3 at, glm::vec3 scale = glm::vec3(1.0f)) {
        GameObject* o = rt->createObject(shape);
        o->localPosition = at;
        o->localScale = scale;
        auto* r = o->addComponent<MeshRenderer>();
        r->mesh = builtinMesh(shape);
        return r;
    }
    void lamp(glm::vec3 at, float range) {
        GameObject* o = rt->createObject("Lamp");
        o->localPosition = at;
        auto* l = o->addComponent<Light>();
        l->type = LightType::Point;
        l->range = range;
    }
    lightbake::Result bake() {
        scene_ = gatherLightScene(*scene);
        lightbake::Settings s;
        s.maxAtlas = 256;
        s.threads = 2;
        s.bounceRays = 8;
        s.probeRays = 16;
        lightbake::Result r = lightbake::bake(scene_, s);
        EXPECT_EQ(r.error, "");
        return r;
    }
    // The light map's colour at a surface's vertex, decoded from RGBM.
    glm::vec3 at(const lightbake::Result& r, int surface, std::size_t vertex) const {
        const glm::vec2 uv = r.baked.uv2[std::size_t(surface)][vertex];
        const int x = int(uv.x * float(r.baked.atlasWidth));
        const int y = int(uv.y * float(r.baked.atlasHeight));
        const std::size_t i =
            (std::size_t(y) * std::size_t(r.baked.atlasWidth) + std::size_t(x)) * 4;
        const float m = float(r.rgba[i + 3]) / 255.0f * kLightmapRange;
        return glm::vec3(r.rgba[i], r.rgba[i + 1], r.rgba[i + 2]) / 255.0f * m;
    }
    // The built-in plane's vertex at (x, z) metres from its centre (a 10 m plane, 1 m apart).
    static std::size_t planeVertex(int x, int z) { return std::size_t((z + 5) * 11 + x + 5); }
    LightScene scene_;
};

TEST_F(LightBake, AnOpenFloorIsLitToItsChartsEdgeWithoutAcne) {
    mesh("plane", {0, 0, 0});
    lamp({0, 3, 0}, 12.0f);
    const lightbake::Result r = bake();
    for (int z = -5; z <= 5; ++z)
        for (int x = -5; x <= 5; ++x) {
            const glm::vec3 p(x, 0, z), to = glm::vec3(0, 3, 0) - p;
            const float d = glm::length(to), t = 1.0f - d / 12.0f;
            const float direct = t * t * (to.y / d);  // the lamp's white, its cosine
            EXPECT_GT(at(r, 0, planeVertex(x, z)).g, 0.85f * direct) << x << ", " << z;
        }
}

TEST_F(LightBake, ABoxShadowsTheFloorUnderIt) {
    mesh("plane", {0, 0, 0});
    mesh("box", {0, 1.5f, 0}, {1.5f, 0.2f, 1.5f});
    lamp({0, 3, 0}, 12.0f);
    const lightbake::Result r = bake();
    const float under = at(r, 0, planeVertex(0, 0)).g;
    const float beside = at(r, 0, planeVertex(3, 0)).g;
    EXPECT_LT(under, 0.25f * beside) << under << " under the box, " << beside << " beside it";
}

TEST_F(LightBake, ALampAtopItsPostLightsThePostsFoot) {
    mesh("plane", {0, 0, 0});
    mesh("cylinder", {0, 2, 0}, {0.25f, 4, 0.25f});  // from the ground up to the lamp
    lamp({0, 4, 0}, 12.0f);
    const lightbake::Result r = bake();
    for (int x : {1, 2}) EXPECT_GT(at(r, 0, planeVertex(x, 0)).g, 0.3f) << x << " m from the post";
}

TEST_F(LightBake, NoLightPassesThroughAWall) {
    mesh("plane", {0, 0, 0});
    mesh("box", {0, 2, 0}, {0.2f, 4, 10});
    lamp({-2.5f, 2, 0}, 10.0f);
    const lightbake::Result r = bake();
    const float lit = at(r, 0, planeVertex(-3, 0)).g;
    const float behind = at(r, 0, planeVertex(3, 0)).g;
    EXPECT_GT(lit, 0.2f);
    EXPECT_LT(behind, 0.01f) << "lit side " << lit;
    // A soldier standing there is lit by the probes the same way.
    glm::vec3 lampSide[6], farSide[6];
    r.baked.probes.sample({-2, 1, 0}, lampSide);
    r.baked.probes.sample({3, 1, 0}, farSide);
    EXPECT_GT(lampSide[1].r, 0.1f) << "the light from -X, the lamp's way";
    EXPECT_LT(farSide[1].r, 0.1f * lampSide[1].r);
}

TEST_F(LightBake, EveryFaceHasTexelsOfItsOwnInsideTheAtlas) {
    mesh("plane", {0, 0, 0});
    mesh("box", {1, 0.5f, 1});
    mesh("box", {-2, 1, 0}, {1, 2, 3});
    lamp({0, 3, 0}, 12.0f);
    const lightbake::Result r = bake();
    ASSERT_EQ(r.baked.uv2.size(), 3u);
    struct Rect {
        glm::vec2 lo{2.0f}, hi{-1.0f};
    };
    std::vector<Rect> faces;
    for (std::size_t s = 0; s < scene_.surfaces.size(); ++s) {
        const Mesh& m = *scene_.surfaces[s].mesh;
        // The built-in box has four vertices a face; the plane is one face.
        const std::size_t perFace = m.vertices.size() == 24 ? 4 : m.vertices.size();
        for (std::size_t f = 0; f < m.vertices.size(); f += perFace) {
            Rect rect;
            for (std::size_t v = f; v < f + perFace; ++v) {
                rect.lo = glm::min(rect.lo, r.baked.uv2[s][v]);
                rect.hi = glm::max(rect.hi, r.baked.uv2[s][v]);
            }
            EXPECT_GE(rect.lo.x, 0.0f);
            EXPECT_GE(rect.lo.y, 0.0f);
            EXPECT_LE(rect.hi.x, 1.0f);
            EXPECT_LE(rect.hi.y, 1.0f);
            faces.push_back(rect);
        }
    }
    // A bilinear tap reaches half a texel past a face's outer texel centres: a texel's
    // distance apart at the least, so no face's filter reads another's light.
    const glm::vec2 texel(1.0f / float(r.baked.atlasWidth), 1.0f / float(r.baked.atlasHeight));
    for (std::size_t a = 0; a < faces.size(); ++a)
        for (std::size_t b = a + 1; b < faces.size(); ++b) {
            const bool apart = faces[a].hi.x + texel.x <= faces[b].lo.x + 1e-6f ||
                               faces[b].hi.x + texel.x <= faces[a].lo.x + 1e-6f ||
                               faces[a].hi.y + texel.y <= faces[b].lo.y + 1e-6f ||
                               faces[b].hi.y + texel.y <= faces[a].lo.y + 1e-6f;
            EXPECT_TRUE(apart) << "faces " << a << " and " << b << " share texels";
        }
}

}  // namespace
}  // namespace dusk
