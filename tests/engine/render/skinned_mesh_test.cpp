// The skinned mesh reader's errors, the skin matrices and posed bounds of the two-bone test
// bar (tests/data/skin), the level picked by distance, and the check that the bones the mesh
// names are below its renderer.
#include "engine/render/skinned_mesh.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <glm/gtc/matrix_transform.hpp>
#include <nlohmann/json.hpp>

#include "engine/core/game_object.h"
#include "tests/support/runtime_fixture.h"

namespace dusk {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

// Runs the skinned mesh reader and renderer from both ends. The file tests edit a small JSON mesh
// in memory, or name files on disk, and look at the error text. The renderer tests load the bar,
// build an object per bone below a renderer, then pose those objects and check the matrices,
// bounds and problems that come out. Bones are matched to objects by name, so the objects must
// exist before matrices are asked for. The level test makes its own mesh, with distances and
// nothing else.
const fs::path kSkinData =
    fs::path(__FILE__).parent_path().parent_path().parent_path() / "data" / "skin";

// A triangle on two bones: the smallest mesh that reads.
Json smallSkin() {
    // Must stay valid, since the broken cases are edits of it. Arm's rotation and the last level's
    // maxDistance are left out, so both are optional to the reader. Joints and weights come four
    // to a vertex, positions and normals three.
    return Json::parse(R"({"format": 1,
        "bones": [{"name": "Root", "parent": "", "position": [0, 0, 0], "rotation": [0, 0, 0, 1]},
                  {"name": "Arm", "parent": "Root", "position": [0, 1, 0]}],
        "positions": [0, 0, 0, 1, 0, 0, 0, 2, 0], "normals": [0, 0, -1, 0, 0, -1, 0, 0, -1],
        "uvs": [0, 0, 1, 0, 0, 1],
        "joints": [0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0],
        "weights": [1, 0, 0, 0, 1, 0, 0, 0, 0.5, 0.5, 0, 0],
        "lods": [{"maxDistance": 10, "indices": [0, 1, 2]}, {"indices": [0, 1, 2]}]})");
}

// A case's text is searched for inside the message, so it pins the field path and the start of the
// reason. Indices count through the flat arrays: weights[8] is 2 * 4 + 0, vertex 2's first weight,
// and 0.3 there beside the 0.5 after it gives the reported sum of 0.8.
TEST(SkinnedMeshFile, BrokenFilesAreRefusedNamingTheField) {
    struct Case {
        const char* what;
        std::function<void(Json&)> edit;
        const char* error;
    } cases[] = {
        {"other format", [](Json& j) { j["format"] = 2; }, "format: expected 1"},
        {"parent unknown", [](Json& j) { j["bones"][1]["parent"] = "Leg"; },
         "bones[1].parent: unknown bone \"Leg\""},
        {"second root", [](Json& j) { j["bones"][1]["parent"] = ""; },
         "bones[1].parent: only the first bone"},
        {"bone twice", [](Json& j) { j["bones"][1]["name"] = "Root"; },
         "bones[1].name: bone \"Root\" is listed twice"},
        {"long quaternion",
         [](Json& j) {
             // Length 2 instead of 1. The small mesh gives Arm no rotation, so this edit adds the
             // field.
             j["bones"][1]["rotation"] = {0, 0, 0, 2};
         },
         "bones[1].rotation: not a unit quaternion"},
        {"weights short of 1", [](Json& j) { j["weights"][8] = 0.3; },
         "weights[8]: vertex 2's weights sum to 0.8"},
        {"negative weight", [](Json& j) { j["weights"][9] = -0.5; }, "weights[9]: a weight is 0"},
        {"joint past the bones", [](Json& j) { j["joints"][9] = 2; },
         "joints[9]: 2.000000 is not the index of one of the 2 bones"},
        {"normals short", [](Json& j) { j["normals"].erase(0); },
         "normals: 8 numbers; expected 3 for each of the 3 vertices"},
        {"index past the vertices", [](Json& j) { j["lods"][1]["indices"][2] = 3; },
         "lods[1].indices[2]: 3.000000 is not the index of one of the 3 vertices"},
        {"broken triangle", [](Json& j) { j["lods"][0]["indices"].erase(2); },
         "lods[0].indices: 2 indices; expected whole triangles"},
        {"levels out of order", [](Json& j) { j["lods"][1]["maxDistance"] = 5; },
         "lods[1].maxDistance: expected a number above"},
        {"not a number", [](Json& j) { j["positions"][4] = "x"; },
         "positions[4]: expected a number"},
        {"no levels", [](Json& j) { j.erase("lods"); }, "lods: expected a list of at least one"},
        {"too many bones",
         [](Json& j) {
             // Root and Arm plus 63 more make 65, one past the limit. The names differ and the
             // parent exists, so the count is the one thing wrong.
             for (int i = 0; i < 63; ++i)
                 j["bones"].push_back({{"name", "B" + std::to_string(i)}, {"parent", "Root"}});
         },
         "bones: 65 bones; a skinned mesh has at most 64"},
    };
    SkinnedMesh good;
    std::string error;
    // If the unedited mesh did not read, the refusals below would prove nothing about their edits.
    ASSERT_TRUE(parseSkinnedMesh(smallSkin().dump(), good, error)) << error;
    for (const Case& c : cases) {
        Json j = smallSkin();
        c.edit(j);
        SkinnedMesh m;
        // Cleared so a message left by the case before cannot satisfy the search.
        error.clear();
        EXPECT_FALSE(parseSkinnedMesh(j.dump(), m, error)) << c.what;
        EXPECT_NE(error.find(c.error), std::string::npos) << c.what << ": " << error;
    }
    SkinnedMesh m;
    // Broken JSON fails before a field is reached, so the message has no field path and is
    // compared whole.
    EXPECT_FALSE(parseSkinnedMesh("{\"format\": 1, ", m, error));
    EXPECT_EQ(error, "is not valid JSON");
}

TEST(SkinnedMeshFile, LoadErrorsNameTheFile) {
    test::TempDir dir;
    fs::create_directories(dir.path() / "models");
    // The stream is a temporary: it is closed, and its text written out, at the end of this
    // statement, before the loader opens the file.
    std::ofstream(dir.path() / "models" / "broken.skin.json") << "[1, 2";
    std::string error;
    EXPECT_FALSE(loadSkinnedMesh(dir.path(), "missing", error));
    EXPECT_NE(error.find("no file " + (dir.path() / "models" / "missing.skin.json").string()),
              std::string::npos)
        << error;
    EXPECT_FALSE(loadSkinnedMesh(dir.path(), "broken", error));
    EXPECT_NE(error.find("broken.skin.json: is not valid JSON"), std::string::npos) << error;
    EXPECT_FALSE(loadSkinnedMesh(dir.path(), "../broken", error));
    // The loader adds "models" and ".skin.json" itself, so it gets the folder above models and the
    // bare name.
    auto bar = loadSkinnedMesh(kSkinData, "bar", error);
    ASSERT_TRUE(bar) << error;
    EXPECT_EQ(bar->name, "bar");
}

class SkinnedRendererTest : public test::RuntimeTest {
  protected:
    void SetUp() override {
        RuntimeTest::SetUp();
        std::string error;
        auto a = loadSkinnedMesh(kSkinData, "bar", error);
        // A fatal failure in SetUp makes gtest skip the test body, so the tests use the mesh
        // without a null check.
        ASSERT_TRUE(a) << error;
        mesh = std::static_pointer_cast<const SkinnedMesh>(std::shared_ptr<const Asset>(a));
    }
    // The bar on an object, with its bones in their rest pose below; `skip` left out.
    SkinnedMeshRenderer* bar(const char* skip = "") {
        auto* r = rt->createObject("Bar")->addComponent<SkinnedMeshRenderer>();
        r->mesh = AssetRef<SkinnedMesh>(mesh);
        // Runs parallel to the mesh's bones, so a bone's parent index picks its object. This needs
        // parents listed before their children; otherwise the index would reach past the end.
        std::vector<GameObject*> made;
        for (const SkinBone& b : mesh->bones) {
            GameObject* parent = b.parent < 0 ? &r->object() : made[std::size_t(b.parent)];
            // A skipped bone's slot holds its parent's object, so its children hang from there.
            // The check below then keeps the skipped bone's pose from overwriting the parent's.
            GameObject* o = b.name == skip ? parent : rt->createObject(b.name, parent);
            if (o != parent) {
                o->localPosition = b.position;
                o->localRotation = b.rotation;
            }
            made.push_back(o);
        }
        return r;
    }
    std::shared_ptr<const SkinnedMesh> mesh;
};

TEST_F(SkinnedRendererTest, SkinMatricesFollowTheBonesRelativeToTheRenderer) {
    SkinnedMeshRenderer* r = bar();
    // Placed and turned in the world: skin matrices are the renderer's own space, so at rest
    // they are all identity.
    r->object().localPosition = {5, 0, 2};
    r->object().localRotation = glm::angleAxis(glm::radians(30.0f), glm::vec3(0, 1, 0));
    std::vector<glm::mat4> skin;
    r->skinMatrices(skin);
    ASSERT_EQ(skin.size(), 3u);
    for (const glm::mat4& m : skin)
        for (int c = 0; c < 4; ++c)
            for (int k = 0; k < 4; ++k) EXPECT_NEAR(m[c][k], c == k ? 1.0f : 0.0f, 1e-5f);

    // The upper bone turned a quarter about Z: the bar's top (0, 2, 0) swings to (-1, 1, 0)
    // about the joint at 1 m; the foot stays.
    r->object().findDescendant("Upper")->localRotation =
        glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 0, 1));
    // The vector is a snapshot: it does not follow the turned bone until it is filled again.
    r->skinMatrices(skin);
    // Seen from the joint at (0, 1, 0) the top is (0, 1, 0). The quarter turn makes that (-1, 0,
    // 0), and adding the joint back gives (-1, 1, 0).
    const glm::vec3 top = glm::vec3(skin[2] * glm::vec4(0, 2, 0, 1));
    EXPECT_NEAR(top.x, -1.0f, 1e-5f);
    EXPECT_NEAR(top.y, 1.0f, 1e-5f);
    // Bone 1 comes before the turned bone in the list, so it cannot be below it and keeps its rest
    // matrix.
    const glm::vec3 foot = glm::vec3(skin[1] * glm::vec4(0, 0, 0, 1));
    EXPECT_NEAR(glm::length(foot), 0.0f, 1e-5f);

    // The posed bounds hold the bent top and no longer reach 2 m up.
    glm::vec3 lo, hi;
    // The bounds are of the pose whose matrices are passed in. The limits leave slack, so they may
    // be looser than the vertices.
    r->animatedBounds(skin, lo, hi);
    EXPECT_LE(lo.x, -0.999f);
    EXPECT_LT(hi.y, 1.5f);
    EXPECT_GE(hi.y, 1.0f);
}

TEST_F(SkinnedRendererTest, AMissingBoneIsAProblemAndRestsInPlace) {
    SkinnedMeshRenderer* whole = bar();
    std::vector<std::string> problems;
    whole->validate(problems);
    EXPECT_TRUE(problems.empty());

    // The first bar still stands in the scene with its own "Upper". The problem shows that the
    // search stays below this renderer's object and does not borrow that one.
    SkinnedMeshRenderer* r = bar("Upper");
    r->validate(problems);
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems[0],
              "mesh: skinned mesh \"bar\" names 1 bone(s) not found below this object: \"Upper\"");
    std::vector<glm::mat4> skin;
    r->skinMatrices(skin);
    EXPECT_EQ(skin[2], glm::mat4(1.0f));
}

TEST_F(SkinnedRendererTest, TheFirstLevelThatReachesTheDistanceAsTheRendererSets) {
    auto m = std::make_shared<SkinnedMesh>();
    m->lods.resize(3);
    m->lods[0].maxDistance = 10;
    m->lods[1].maxDistance = 30;
    m->lods[2].maxDistance = 60;
    auto* r = rt->createObject("Figure")->addComponent<SkinnedMeshRenderer>();
    r->mesh = AssetRef<SkinnedMesh>(std::shared_ptr<const SkinnedMesh>(m));
    // An empty list uses the mesh's 10, 30 and 60. A level's distance is inclusive, so 10 is still
    // level 0, and past 60 the last level stays. The bias scales the distance: 6 with bias 2
    // counts as 12, which is level 1. With {5} set on the renderer, 6 is past level 0.
    struct Case {
        std::vector<float> lods;
        float bias, distance;
        int lod;
    } cases[] = {
        {{}, 1, 0, 0},  {{}, 1, 10, 0},        {{}, 1, 10.5f, 1},
        {{}, 1, 59, 2}, {{}, 1, 1000, 2},      {{}, 2, 6, 1},
        {{5}, 1, 6, 1}, {{50, 100}, 1, 70, 1}, {{50, 100}, 1, 101, 2},
    };
    for (const Case& c : cases) {
        r->lods = c.lods;
        r->lodBias = c.bias;
        EXPECT_EQ(r->lodFor(c.distance), c.lod) << c.distance << " with bias " << c.bias;
    }
    std::vector<std::string> problems;
    // Equal distances are refused too: level 0 would reach 20 first and level 1 would have no
    // distance left to serve.
    r->lods = {20, 20};
    r->validate(problems);
    EXPECT_EQ(problems.front(), "lods[1]: distances increase from level to level");
}

}  // namespace
}  // namespace dusk
