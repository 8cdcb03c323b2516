// Colliders, bodies and controllers declared in scene files: a yard read from
// tests/data/scenes/PhysicsYard.json works as one built in code, and bad values fail the
// load with an error naming the object and the field.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "engine/core/log.h"
#include "tests/engine/physics/physics_test_support.h"

namespace dusk::test {
namespace {

namespace fs = std::filesystem;
using Calls = std::vector<TriggerProbe::Call>;

// Three parent steps climb from this source file through physics and engine to tests, where data
// sits. The path comes from __FILE__, so the source tree has to be present when the test runs.
const fs::path kData = fs::path(__FILE__).parent_path().parent_path().parent_path() / "data";

class PhysicsSceneFile : public PhysicsTest {
  protected:
    // A runtime that reads its scenes from `assets`.
    void useAssets(const fs::path& assets) {
        // The old runtime is gone before the next is built, so two never exist together, and
        // pointers into its scenes die here. assetsDir has to be set before config() is called,
        // since config() takes no argument that could carry the folder.
        rt.reset();
        assetsDir = assets;
        rt = std::make_unique<Runtime>(config());
    }
};

TEST_F(PhysicsSceneFile, TheYardFromItsFileWorks) {
    useAssets(kData);
    ASSERT_TRUE(rt->loadSceneNow("PhysicsYard"));
    Scene& yard = *rt->activeScene();
    GameObject* walker = yard.findPath("Walker");
    GameObject* ball = yard.findPath("Ball");
    auto* gateProbe = yard.findPath("Level/Gate")->getComponent<TriggerProbe>();
    ASSERT_TRUE(walker && ball && gateProbe);

    // Through the glass it ignores, into the gate.
    advance(1.3);
    // The whole list is compared, so a repeated call or one from another object fails as well.
    // Gate and walker must each have heard of the other exactly once.
    EXPECT_EQ(gateProbe->calls, (Calls{{true, "Walker"}}));
    EXPECT_EQ(walker->getComponent<TriggerProbe>()->calls, (Calls{{true, "Gate"}}));
    // Others still meet the glass.
    auto pane = Physics(rt->context()).raycast({-5, 1, 0}, {1, 0, 0}, 100, ~layerBit(8));
    // The ray's mask leaves out layer 8, so nothing on that layer can be hit ahead of the pane.
    ASSERT_TRUE(pane);
    EXPECT_EQ(pane->object().name, "Glass");

    // The crates are one mesh; the ball lands on the first one.
    auto top = Physics(rt->context()).raycast({-2, 5, 5}, {0, -1, 0});
    ASSERT_TRUE(top);
    EXPECT_EQ(top->object().name, "Crates");
    // The hit gives the collider through a base pointer; the cast shows that a mesh was struck and
    // not a separate box collider.
    EXPECT_NE(dynamic_cast<MeshCollider*>(top->collider), nullptr);
    // Cast down from y = 5, a distance of 4 puts the crate top at y = 1.
    EXPECT_NEAR(top->distance, 4.0f, 1e-3f);
    advance(2.0);
    // The ball's centre comes to rest a quarter unit above the height of 1 that the ray measured.
    EXPECT_NEAR(ball->position().y, 1.25f, 0.03f);
    EXPECT_NEAR(ball->position().x, -4.0f, 0.05f);
    // The walker reached the east wall.
    EXPECT_NEAR(walker->position().x, 5.5f - 0.5f - 0.08f, 0.02f);
}

TEST_F(PhysicsSceneFile, BadValuesNameTheObjectAndField) {
    struct Case {
        const char* component;
        // Matched as a fragment of a logged line, so a row may stop at the field name and leave
        // the reason unchecked.
        const char* error;
    };
    // Some rows sit just past a limit. Three vertices allow indices 0 to 2, so the 5 at position 2
    // is reported as triangles[2]. The box centred at 99999 is inside the limit of 100000 by
    // itself, but half its size of 4 takes it to 100001.
    const Case cases[] = {
        {R"({"type": "BoxCollider", "size": [-1, 1, 1]})",
         "object Thing: field BoxCollider.size: (-1, 1, 1) must be finite and not negative"},
        {R"({"type": "SphereCollider", "radius": 0})",
         "object Thing: field SphereCollider.radius: 0 must be positive"},
        {R"({"type": "CapsuleCollider", "direction": "W"})",
         "object Thing: field CapsuleCollider.direction"},
        {R"({"type": "MeshCollider", "vertices": [[0, 0, 0], [1, 0, 0], [0, 1, 0]],
             "triangles": [0, 1, 5]})",
         "object Thing: field MeshCollider.triangles[2]: vertex 5 does not exist (there are 3 "
         "vertices)"},
        {R"({"type": "MeshCollider"})",
         "object Thing: field MeshCollider: it has no boxes and no triangles"},
        {R"({"type": "Rigidbody", "mass": 0})",
         "object Thing: field Rigidbody.mass: 0 must be positive"},
        {R"({"type": "CharacterController", "slopeLimit": 120})",
         "object Thing: field CharacterController.slopeLimit: 120 must be within 0..90 degrees"},
        {R"({"type": "CharacterController", "ignoreCollider": "Nowhere"})",
         "object Thing: field CharacterController.ignoreCollider"},
        {R"({"type": "BoxCollider", "sise": [1, 1, 1]})", "object Thing: field BoxCollider.sise"},
        // Numbers too large for the world are refused like numbers that are not numbers.
        {R"({"type": "BoxCollider", "size": [1e30, 1, 1]})",
         "object Thing: field BoxCollider.size: (1e+30, 1, 1) is beyond the world's limit of "
         "100000"},
        {R"({"type": "BoxCollider", "centre": [0, -1e30, 0]})",
         "object Thing: field BoxCollider.centre: (0, -1e+30, 0) must be a point within 100000 "
         "of the object"},
        {R"({"type": "CapsuleCollider", "radius": 1e-30, "height": 1e30})",
         "object Thing: field CapsuleCollider.height: 1e+30 is beyond the world's limit"},
        {R"({"type": "MeshCollider", "boxes": [{"centre": [99999, 0, 0], "size": [4, 4, 4]}]})",
         "object Thing: field MeshCollider.boxes[0]: size (4, 4, 4) at centre (99999, 0, 0) is "
         "beyond the world's limit"},
        {R"({"type": "Ragdoll", "layer": 40})",
         "object Thing: field Ragdoll: layer 40 must be -1 or within 0..31"},
        {R"({"type": "Ragdoll"})",
         "object Thing: field Ragdoll: the figure has no bone Hips, Spine, ThighL, ThighR"},
        {R"({"type": "CharacterController", "stepOffset": 1e30})",
         "object Thing: field CharacterController.stepOffset: 1e+30 must be within 0..100000"},
    };
    const fs::path assets = makeTempDir("duskline-physics-scenes");
    fs::create_directories(assets / "scenes");
    // One runtime serves all the rows, so a refused load must leave it able to try the next.
    useAssets(assets);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.component);
        // The stream is a temporary: it truncates the previous row's file, then flushes and closes
        // at the end of the statement, before the load reads it.
        std::ofstream(assets / "scenes" / "Broken.json")
            << R"({"objects": [{"name": "Thing", "components": [)" << c.component << "]}]}";
        // Without this, a message left by an earlier row could satisfy the check below.
        Log::clearLines();
        EXPECT_FALSE(rt->loadSceneNow("Broken"));
        EXPECT_TRUE(Log::containsFragment(LogLevel::Error, c.error));
    }
    // A layer outside the 32 the world has.
    std::ofstream(assets / "scenes" / "Broken.json")
        << R"({"objects": [{"name": "Thing", "layer": 40,
                            "components": [{"type": "BoxCollider"}]}]})";
    Log::clearLines();
    EXPECT_FALSE(rt->loadSceneNow("Broken"));
    // The layer is set on the object, yet the error names the collider component as the field.
    EXPECT_TRUE(Log::containsFragment(LogLevel::Error,
                                      "object Thing: field BoxCollider: the object's layer 40 is "
                                      "outside 0..31"));
    // The runtime goes first, so none is left working from a folder that has been deleted.
    rt.reset();
    fs::remove_all(assets);
}

}  // namespace
}  // namespace dusk::test
