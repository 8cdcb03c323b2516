// The choices made per draw before any GL call: which lights reach a draw, what a camera's
// frustum holds, and the lists of live render components that replace searching the tree.
#include "engine/render/visibility.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <glm/gtc/matrix_transform.hpp>

#include "engine/render/render_components.h"
#include "tests/support/runtime_fixture.h"

namespace dusk {
namespace {

ViewLight lamp(glm::vec3 at, float range, float brightness = 1.0f) {
    ViewLight l;
    l.type = LightType::Point;
    l.position = at;
    l.range = range;
    l.color = glm::vec3(brightness);
    return l;
}

std::vector<int> picked(const std::vector<ViewLight>& lights, const Sphere& s) {
    LightPick p = pickLights(lights, s);
    return {p.index.begin(), p.index.begin() + p.count};
}

TEST(PickLights, OnlyLightsThatReachTheDrawAreChosenNearestAndBrightestFirst) {
    const Sphere unit{{0, 0, 0}, 1.0f};
    ViewLight sun;  // directional: reaches everything and comes first
    sun.color = glm::vec3(0.1f);
    ViewLight spotAway = lamp({0, 0, -3}, 10);
    spotAway.type = LightType::Spot;
    spotAway.direction = {0, 0, -1};  // shines away from the sphere
    spotAway.cosCutoff = std::cos(glm::radians(15.0f));
    ViewLight spotAt = spotAway;
    spotAt.direction = {0, 0, 1};
    struct Case {
        const char* what;
        std::vector<ViewLight> lights;
        std::vector<int> want;
    } cases[] = {
        {"out of range", {lamp({5, 0, 0}, 3.9f)}, {}},
        {"just touching the sphere", {lamp({5, 0, 0}, 4.1f)}, {0}},
        {"nearer beats farther", {lamp({6, 0, 0}, 8), lamp({2, 0, 0}, 8)}, {1, 0}},
        {"brighter beats dimmer", {lamp({2, 0, 0}, 8, 0.5f), lamp({2, 0, 0}, 8, 2)}, {1, 0}},
        {"directional first", {lamp({2, 0, 0}, 8, 5), sun}, {1, 0}},
        {"a spot shining away reaches nothing", {spotAway}, {}},
        {"a spot shining at it does", {spotAt}, {0}},
    };
    for (auto& c : cases) EXPECT_EQ(picked(c.lights, unit), c.want) << c.what;
}

TEST(PickLights, ManyLampsInRangeAreCutToTheBrightestEight) {
    std::vector<ViewLight> lights;
    for (int i = 0; i < 20; ++i) lights.push_back(lamp({0, 0, 0.1f * float(i)}, 10));
    LightPick p = pickLights(lights, {{0, 0, 0}, 0.5f});
    ASSERT_EQ(p.count, kMaxLightsPerDraw);
    for (int i = 0; i < p.count; ++i) EXPECT_EQ(p.index[std::size_t(i)], i);
}

// A valley floor reaches every lamp of the level; only those whose light falls in the view
// may cost its pixels anything.
TEST(PickLights, AHugeMeshGetsOnlyTheLampsWhoseReachIsInTheView) {
    const glm::mat4 proj = glm::perspective(glm::radians(60.0f), 16.0f / 9.0f, 0.3f, 100.0f);
    const Frustum view = Frustum::of(proj);  // looking down GL's -Z from the origin
    ViewLight sun;
    const std::vector<ViewLight> lights = {
        lamp({0, 0, -20}, 8), lamp({0, 0, 30}, 8), lamp({0, 0, 5}, 8), lamp({200, 0, -20}, 8), sun,
        lamp({0, 0, -500}, 8)};
    std::vector<std::uint16_t> inView;
    lightsInView(lights, view, inView);
    EXPECT_EQ(std::vector<int>(inView.begin(), inView.end()), (std::vector<int>{0, 2, 4}))
        << "behind, far aside and beyond the far plane are out; one reaching in from behind "
           "and the sun are in";
    const LightPick p = pickLights(lights, inView, {{0, 0, 0}, 1000.0f});
    EXPECT_EQ(std::vector<int>(p.index.begin(), p.index.begin() + p.count),
              (std::vector<int>{4, 2, 0}))
        << "both give the floor their full light: the one nearer its middle first";
}

// Each piece of a floor keeps the lamps over it when more than eight reach it, not the
// first eight of the scene.
TEST(PickLights, APieceOfFloorKeepsTheLampsOverItWhenMoreReachIt) {
    std::vector<ViewLight> lights;
    for (int i = 0; i < 12; ++i) lights.push_back(lamp({float(i) * 5.0f, 4, 0}, 60));
    const LightPick p = pickLights(lights, {{50, 0, 0}, 60.0f});  // all inside it
    ASSERT_EQ(p.count, kMaxLightsPerDraw);
    std::vector<int> got(p.index.begin(), p.index.begin() + p.count);
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, (std::vector<int>{4, 5, 6, 7, 8, 9, 10, 11}));
}

// The first lamps of a draw are lit per pixel: those nearest the camera (in ranges), in the
// same order on every draw that has them, so two pieces of one floor split them alike.
TEST(PickLights, ForACameraTheLampsNearestItComeFirstInOneOrderForEveryDraw) {
    const glm::vec3 viewer{0, 1.7f, 0};
    ViewLight sun;
    const std::vector<ViewLight> lights = {lamp({100, 3, 0}, 15, 3), lamp({40, 3, 0}, 30, 2),
                                           lamp({4, 3, 0}, 15, 1), sun};
    const std::vector<std::uint16_t> all = {0, 1, 2, 3};
    auto order = [&](const Sphere& s) {
        const LightPick p = pickLights(lights, all, s, viewer);
        return std::vector<int>(p.index.begin(), p.index.begin() + p.count);
    };
    EXPECT_EQ(order({{0, 0, 0}, 400.0f}), (std::vector<int>{3, 2, 1, 0})) << "the valley floor";
    EXPECT_EQ(order({{60, 0, 0}, 45.0f}), (std::vector<int>{3, 2, 1, 0}))
        << "a piece of it farther off";
    EXPECT_EQ(order({{100, 1, 0}, 1.0f}), (std::vector<int>{3, 0})) << "a crate under the far lamp";
}

TEST(Frustum, HoldsWhatIsInFrontAndNotWhatIsBehindOrFarAside) {
    const glm::mat4 proj = glm::perspective(glm::radians(60.0f), 16.0f / 9.0f, 0.3f, 100.0f);
    const Frustum f = Frustum::of(proj);  // a camera at the origin looking down GL's -Z
    struct Case {
        Sphere s;
        bool seen;
    } cases[] = {
        {{{0, 0, -10}, 1}, true},    {{{0, 0, 10}, 1}, false},   {{{0, 0, 0.5f}, 1}, true},
        {{{40, 0, -10}, 1}, false},  {{{40, 0, -10}, 35}, true}, {{{0, 0, -150}, 10}, false},
        {{{0, -30, -10}, 1}, false},
    };
    for (auto& c : cases)
        EXPECT_EQ(f.sees(c.s), c.seen)
            << c.s.centre.x << " " << c.s.centre.y << " " << c.s.centre.z;
}

TEST(WorldSphere, FollowsPlacementAndTheLargestScale) {
    glm::mat4 m = glm::translate(glm::mat4(1.0f), {5, 0, 0}) *
                  glm::scale(glm::mat4(1.0f), {1, 3, -1});  // mirrored, stretched
    Sphere s = worldSphere(m, {-1, -1, -1}, {1, 1, 1});
    EXPECT_NEAR(s.centre.x, 5.0f, 1e-5f);
    EXPECT_NEAR(s.radius, 3.0f * std::sqrt(3.0f), 1e-4f);
}

class RenderListsTest : public test::RuntimeTest {
  protected:
    void SetUp() override {
        RuntimeTest::SetUp();
        registerRenderComponents();
    }
    bool listed(const MeshRenderer* r) const {
        for (auto* m : rt->liveList<MeshRenderer>())
            if (m == r) return true;
        return false;
    }
};

TEST_F(RenderListsTest, RenderersJoinAndLeaveWithTheirObjectsLife) {
    auto* parent = rt->createObject("Parent");
    auto* r = rt->createObject("Box", parent)->addComponent<MeshRenderer>();
    EXPECT_TRUE(listed(r));
    parent->setActive(false);
    EXPECT_FALSE(listed(r));
    parent->setActive(true);
    EXPECT_TRUE(listed(r));
    r->setEnabled(false);
    EXPECT_FALSE(listed(r));
    r->setEnabled(true);
    GameObject* copy = rt->instantiate(r->object());
    auto* r2 = copy->getComponent<MeshRenderer>();
    EXPECT_TRUE(listed(r2));
    EXPECT_EQ(rt->liveList<MeshRenderer>().size(), 2u);
    rt->destroy(&r->object());
    frames(1);
    EXPECT_TRUE(listed(r2));
    EXPECT_EQ(rt->liveList<MeshRenderer>().size(), 1u);
    rt->createEmptyScene("Other");  // the old scene goes whole
    frames(1);
    EXPECT_TRUE(rt->liveList<MeshRenderer>().empty());
}

}  // namespace
}  // namespace dusk
