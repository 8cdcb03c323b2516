// The navigation mesh from a scene's colliders: paths go round what stands in the way, cover
// is found along tall geometry, and the crowd walks agents to their targets apart.
#include <glm/geometric.hpp>

#include "tests/engine/ai/ai_test_support.h"

namespace dusk::test {
namespace {

// Does the segment a-b (on the floor plane) cross the box's footprint?
bool crossesFootprint(glm::vec3 a, glm::vec3 b, glm::vec3 centre, glm::vec3 half) {
    for (int i = 0; i <= 50; ++i) {
        const glm::vec3 p = a + (b - a) * (static_cast<float>(i) / 50.0f);
        if (std::abs(p.x - centre.x) < half.x && std::abs(p.z - centre.z) < half.z) return true;
    }
    return false;
}

class NavigationTest : public AiTest {};

TEST_F(NavigationTest, PathsGoRoundABoxAddedToTheLevel) {
    floor();
    const glm::vec3 from{0, 0, -10}, to{0, 0, 10};
    ASSERT_NE(nav().mesh(), nullptr);
    const float open = nav().mesh()->pathLength(from, to);
    EXPECT_NEAR(open, 20.0f, 0.5f);

    // A wall across the middle, open only past x = 12: the path must go round its end.
    const glm::vec3 wallCentre{-4, 1.5f, 0}, wallSize{32, 3, 1};
    box("Wall", wallCentre, wallSize);
    nav().rebuild();
    const auto corners = nav().mesh()->findPath(from, to);
    ASSERT_GE(corners.size(), 3u);
    EXPECT_NEAR(corners.back().z, 10.0f, 0.3f);
    float length = 0;
    for (std::size_t i = 1; i < corners.size(); ++i) {
        length += glm::distance(corners[i - 1], corners[i]);
        EXPECT_FALSE(crossesFootprint(corners[i - 1], corners[i], wallCentre, wallSize * 0.5f))
            << "leg " << i << " crosses the wall";
    }
    EXPECT_GT(length, 2 * 12.0f);
    EXPECT_FALSE(nav().mesh()->walkableLine(from, to));
    EXPECT_TRUE(nav().mesh()->walkableLine({14, 0, -5}, {14, 0, 5}));
}

TEST_F(NavigationTest, WalledOffGoalEndsThePathAtTheNearestReachablePoint) {
    floor();
    // A closed pen round (10, 0, 10).
    box("PenN", {10, 1.5f, 13}, {7, 3, 1});
    box("PenS", {10, 1.5f, 7}, {7, 3, 1});
    box("PenE", {13, 1.5f, 10}, {1, 3, 7});
    box("PenW", {7, 1.5f, 10}, {1, 3, 7});
    const auto corners = nav().mesh()->findPath({-10, 0, -10}, {10, 0, 10});
    ASSERT_FALSE(corners.empty());
    const glm::vec3 end = corners.back();
    EXPECT_GT(std::max(std::abs(end.x - 10), std::abs(end.z - 10)), 3.4f) << "inside the pen";
    EXPECT_TRUE(nav().mesh()->findPath({50, 0, 50}, {0, 0, 0}).empty()) << "start off the mesh";
}

TEST_F(NavigationTest, CoverLiesAlongTallGeometryOnly) {
    floor();
    box("Crate", {5, 0.75f, 5}, {2, 1.5f, 2});  // tall enough to crouch behind
    box("Kerb", {-5, 0.2f, -5}, {4, 0.4f, 1});  // walked over, hides nothing
    const auto& cover = nav().cover();
    ASSERT_FALSE(cover.empty());
    for (const CoverSpot& c : cover) {
        const bool byCrate = std::abs(c.position.x - 5) < 2.0f && std::abs(c.position.z - 5) < 2.0f;
        EXPECT_TRUE(byCrate) << "cover at " << c.position.x << ", " << c.position.z;
        // The spot's normal points away from the crate.
        const glm::vec3 away = c.position - glm::vec3(5, c.position.y, 5);
        EXPECT_GT(glm::dot(glm::normalize(away), c.normal), 0.0f);
    }
}

TEST_F(NavigationTest, CrowdWalksAgentsToTheirTargetsWithoutOverlap) {
    floor();
    NavMesh& mesh = *nav().mesh();
    // Two agents swap places along the same line: they must pass each other.
    const int a = mesh.addAgent({-8, 0, 0}, 3.0f);
    const int b = mesh.addAgent({8, 0, 0}, 3.0f);
    ASSERT_GE(a, 0);
    ASSERT_GE(b, 0);
    ASSERT_TRUE(mesh.setTarget(a, {8, 0, 0}));
    ASSERT_TRUE(mesh.setTarget(b, {-8, 0, 0}));
    float closest = 100;
    for (int i = 0; i < 500; ++i) {
        mesh.updateCrowd(0.02f);
        closest = std::min(closest, glm::distance(mesh.agentPosition(a), mesh.agentPosition(b)));
    }
    EXPECT_LT(glm::distance(mesh.agentPosition(a), glm::vec3(8, 0, 0)), 1.0f);
    EXPECT_LT(glm::distance(mesh.agentPosition(b), glm::vec3(-8, 0, 0)), 1.0f);
    EXPECT_GT(closest, 0.7f) << "the agents walked into each other";
    EXPECT_EQ(mesh.addAgent({90, 0, 90}, 3.0f), -1);
}

TEST_F(NavigationTest, ASceneWithoutGeometryHasNoMeshAndSaysSo) {
    EXPECT_EQ(nav().mesh(), nullptr);
    EXPECT_EQ(Log::count(LogLevel::Error,
                         "Navigation mesh of Test: no level geometry; its soldiers stand still"),
              1u);
}

}  // namespace
}  // namespace dusk::test
