// A baked navigation mesh stands in for building at load only when its file is whole and of
// the level as it is; anything else is said in the log and the mesh is built as before.
#include "engine/ai/baked_navmesh.h"

#include <fstream>

#include "engine/core/files.h"
#include "tests/engine/ai/ai_test_support.h"

namespace dusk::test {
namespace {

class BakedNavMeshTest : public AiTest {
  protected:
    void SetUp() override {
        AiTest::SetUp();
        // A scene of its own assets folder: baking must never write into the shipped one.
        rt.reset();
        assetsDir = dataDir / "assets";
        rt = std::make_unique<Runtime>(config());
        scene = &rt->createEmptyScene("Test");
        floor();
        box("Wall", {0, 1.5f, 0}, {20, 3, 1});
    }
    void TearDown() override {
        Navigation::baking() = false;
        AiTest::TearDown();
    }
    // The one baked file of the scene (each level geometry has its own).
    std::filesystem::path file() const {
        const auto files = bakedNavMeshFiles(assetsDir, "Test");
        return files.size() == 1 ? files[0] : std::filesystem::path();
    }
    float pathAroundTheWall() { return nav().mesh()->pathLength({0, 0, -5}, {0, 0, 5}); }
    void bake() {
        Navigation::baking() = true;
        nav().rebuild();
        Navigation::baking() = false;
    }
};

TEST_F(BakedNavMeshTest, ABakedMeshLoadsAsTheBuiltOneWithItsCover) {
    bake();
    const float built = pathAroundTheWall();
    const std::size_t cover = nav().cover().size();
    ASSERT_GT(cover, 0u);
    ASSERT_TRUE(std::filesystem::exists(file()));

    Log::clearLines();
    nav().rebuild();
    EXPECT_TRUE(Log::containsFragment(LogLevel::Info, "cover spots from its baked file"));
    EXPECT_NEAR(pathAroundTheWall(), built, 1e-3f);
    EXPECT_EQ(nav().cover().size(), cover);
}

TEST_F(BakedNavMeshTest, DamagedOrStaleFilesAreSaidAndTheMeshIsBuiltInstead) {
    bake();
    const float built = pathAroundTheWall();
    const std::string good = *readFile(file());
    struct Case {
        const char* name;
        std::string content;
        LogLevel level;
        const char* said;
    };
    std::string flipped = good;
    flipped[flipped.size() / 2] = char(flipped[flipped.size() / 2] ^ 0x40);
    const std::vector<Case> cases = {
        {"cut short", good.substr(0, good.size() / 3), LogLevel::Error, "cut short"},
        {"a changed byte", flipped, LogLevel::Error, "checksum does not match"},
        {"not such a file", "{\"objects\": []}", LogLevel::Error, "not a baked navigation file"},
        {"empty", "", LogLevel::Error, "not a baked navigation file"},
    };
    for (const Case& c : cases) {
        ASSERT_FALSE(writeFileAtomic(file(), c.content)) << c.name;
        Log::clearLines();
        nav().rebuild();
        EXPECT_TRUE(Log::containsFragment(c.level, c.said)) << c.name;
        EXPECT_TRUE(Log::containsFragment(c.level, "built at load")) << c.name;
        ASSERT_NE(nav().mesh(), nullptr) << c.name;
        EXPECT_NEAR(pathAroundTheWall(), built, 1e-3f) << c.name;
    }

    // Whole, but of the level before the wall was moved: the new wall counts.
    const std::filesystem::path before = file();
    ASSERT_FALSE(writeFileAtomic(before, good));
    scene->findPath("Wall")->localPosition = glm::vec3(6, 1.5f, 0);
    Log::clearLines();
    nav().rebuild();
    EXPECT_TRUE(Log::containsFragment(LogLevel::Warning, "of other level geometry"));
    EXPECT_LT(pathAroundTheWall(), built - 1.0f) << "the path still goes round the old wall";
}

// A scene that shows one of several levels keeps a baked file for each and loads the one of
// the level shown, whichever was baked last.
TEST_F(BakedNavMeshTest, EachLevelGeometryLoadsItsOwnBakedFile) {
    GameObject* wall = scene->findPath("Wall");
    bake();
    wall->localPosition = glm::vec3(6, 1.5f, 0);
    bake();
    ASSERT_EQ(bakedNavMeshFiles(assetsDir, "Test").size(), 2u);
    const float shifted = pathAroundTheWall();
    for (const float x : {0.0f, 6.0f}) {
        wall->localPosition = glm::vec3(x, 1.5f, 0);
        Log::clearLines();
        nav().rebuild();
        EXPECT_TRUE(Log::containsFragment(LogLevel::Info, "cover spots from its baked file")) << x;
        EXPECT_FALSE(Log::containsFragment(LogLevel::Warning, "other level geometry")) << x;
    }
    EXPECT_NEAR(pathAroundTheWall(), shifted, 1e-3f);
}

}  // namespace
}  // namespace dusk::test
