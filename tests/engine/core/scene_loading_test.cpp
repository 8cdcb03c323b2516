// Loading scenes through the runtime: by name and position, in the background with
// progress, and a broken file leaving the current scene running.
#include <gtest/gtest.h>

#include <fstream>

#include "engine/core/files.h"
#include "engine/core/runtime.h"
#include "tests/support/runtime_fixture.h"

namespace dusk {
namespace {

// Checks scene loading by driving a real Runtime over a temporary assets folder, and then the
// log's file and its in-memory record. SetUp writes the scene files, starts the runtime and makes
// an empty current scene holding "Logo", so a test can tell whether the old scene is still in. A
// test asks for a load, steps the runtime with frame() and looks at the active scene, the load's
// progress or the log. Log state is static and outlasts a test, so tests that read it clear it
// first.
class SceneLoading : public ::testing::Test {
  protected:
    void SetUp() override {
        Log::clearLines();
        assets = test::makeTempDir("duskline-scenes");
        std::filesystem::create_directories(assets / "scenes");
        write("MainMenu", R"({"objects": [{"name": "Menu"}]})");
        std::string big = R"({"objects": [)";
        // The comma goes before every object but the first, which keeps the JSON valid. With 300
        // objects the load takes several frames, so tests can look at it half done.
        for (int i = 0; i < 300; ++i) big += std::string(i ? "," : "") + R"({"name": "Crate"})";
        write("NightSurvival", big + "]}");
        RuntimeConfig c;
        c.assetsDir = assets;
        c.sceneList = test::gameSceneList();
        rt = std::make_unique<Runtime>(c);
        rt->createEmptyScene("SplashScreen");
        rt->createObject("Logo");
    }
    void TearDown() override {
        // The runtime goes before the folder it was given as its assets directory.
        rt.reset();
        std::filesystem::remove_all(assets);
    }
    // Writing a name SetUp already used replaces that scene's text. writeFileAtomic gives a value
    // that tests true on failure, hence ASSERT_FALSE.
    void write(const std::string& scene, const std::string& text) {
        ASSERT_FALSE(writeFileAtomic(assets / "scenes" / (scene + ".json"), text));
    }

    std::filesystem::path assets;
    std::unique_ptr<Runtime> rt;
};

TEST_F(SceneLoading, LoadSwitchesAtTheStartOfTheNextFrame) {
    ASSERT_TRUE(rt->loadScene("MainMenu"));
    EXPECT_EQ(rt->activeScene()->name(), "SplashScreen");
    EXPECT_NE(rt->find("Logo"), nullptr);
    rt->frame(0.016f);
    EXPECT_EQ(rt->activeScene()->name(), "MainMenu");
    EXPECT_EQ(rt->activeScene()->buildIndex(), 1);
    EXPECT_EQ(rt->find("Logo"), nullptr);
    EXPECT_NE(rt->find("Menu"), nullptr);
}

TEST_F(SceneLoading, ObjectsOfALoadedSceneAreFoundByTagOnceItIsIn) {
    // Four objects carry the tag or contain one that does, but only two can be found: "Hidden" is
    // inactive and "Under" is inactive through its parent. "First" comes before "Second" although
    // it is nested, so the order is that of the file.
    write("MainMenu", R"({"objects": [
        {"name": "Hidden", "tag": "Target", "active": false,
         "children": [{"name": "Under", "tag": "Target"}]},
        {"name": "Panel", "children": [{"name": "First", "tag": "Target"}]},
        {"name": "Second", "tag": "Target"}]})");
    auto op = rt->loadSceneAsync("MainMenu");
    rt->frame(0.016f);
    EXPECT_EQ(rt->findWithTag("Target"), nullptr) << "built, not yet switched in";
    while (!op->isDone() && !op->failed()) rt->frame(0.016f);
    ASSERT_TRUE(op->isDone());
    auto all = rt->findAllWithTag("Target");
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0]->name, "First");
    EXPECT_EQ(all[1]->name, "Second");
    // Switching off the parent takes "First" out of the search, which leaves "Second" as the first
    // match.
    rt->find("Panel")->setActive(false);
    EXPECT_EQ(rt->findWithTag("Target")->name, "Second");
}

TEST_F(SceneLoading, LoadByBuildPosition) {
    // Position 6 is the last one in the list, so 7 is refused, as is a name the list does not
    // have.
    ASSERT_TRUE(rt->loadScene(6));
    rt->frame(0.016f);
    EXPECT_EQ(rt->activeScene()->name(), "NightSurvival");
    EXPECT_FALSE(rt->loadScene(7));
    EXPECT_FALSE(rt->loadScene("Nowhere"));
    EXPECT_TRUE(Log::contains(LogLevel::Error, "Scene \"Nowhere\" is not in the scene list"));
}

TEST_F(SceneLoading, BackgroundLoadReportsProgressUpToOne) {
    auto op = rt->loadSceneAsync("NightSurvival");
    std::vector<float> seen{op->progress()};
    // The limit of 100 frames makes a load that never ends fail the test instead of hanging it.
    for (int i = 0; i < 100 && !op->isDone(); ++i) {
        rt->frame(0.016f);
        seen.push_back(op->progress());
    }
    ASSERT_TRUE(op->isDone());
    EXPECT_EQ(seen.front(), 0.0f);
    EXPECT_EQ(seen.back(), 1.0f);
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    // Several frames in between, the last of them at 0.9 while not yet switched in.
    ASSERT_GE(seen.size(), 4u);
    // The last entry was taken once the load was done, so the one before it shows the final frame
    // of waiting.
    EXPECT_FLOAT_EQ(seen[seen.size() - 2], 0.9f);
    for (std::size_t i = 1; i + 1 < seen.size(); ++i) EXPECT_LE(seen[i], 0.9f);
    EXPECT_EQ(rt->activeScene()->name(), "NightSurvival");
    // The crates name no tag in the file and are found as "Untagged". Exactly 300 also means that
    // no object of the splash scene is left.
    EXPECT_EQ(rt->findAllWithTag("Untagged").size(), 300u);
}

TEST_F(SceneLoading, BrokenSceneKeepsTheCurrentOneRunning) {
    write("MainMenu",
          R"({"objects": [{"name": "Menu", "components": [{"type": "NoSuchThing"}]}]})");
    auto op = rt->loadSceneAsync("MainMenu");
    // More frames than the failure needs, so that an error repeated on later frames would show up
    // in the count below.
    for (int i = 0; i < 5; ++i) rt->frame(0.016f);
    EXPECT_TRUE(op->failed());
    EXPECT_FALSE(op->isDone());
    EXPECT_EQ(rt->activeScene()->name(), "SplashScreen");
    EXPECT_NE(rt->find("Logo"), nullptr);
    auto errors = Log::lines();
    int count = 0;
    for (auto& l : errors)
        if (l.level == LogLevel::Error && l.text.find("Scene load failed") == 0) {
            ++count;
            EXPECT_NE(l.text.find("MainMenu.json"), std::string::npos) << l.text;
            EXPECT_NE(l.text.find("Menu"), std::string::npos) << l.text;
            EXPECT_NE(l.text.find("NoSuchThing"), std::string::npos) << l.text;
        }
    EXPECT_EQ(count, 1);
}

TEST_F(SceneLoading, ASecondLoadReplacesAPendingOne) {
    auto first = rt->loadSceneAsync("NightSurvival");
    rt->frame(0.016f);
    // Progress above zero without being done proves that the first load is really under way when
    // the second one comes.
    ASSERT_GT(first->progress(), 0.0f);
    ASSERT_FALSE(first->isDone());
    auto second = rt->loadSceneAsync("MainMenu");
    for (int i = 0; i < 10 && !second->isDone(); ++i) rt->frame(0.016f);
    EXPECT_TRUE(second->isDone());
    EXPECT_EQ(rt->activeScene()->name(), "MainMenu");
    EXPECT_TRUE(first->failed()) << "whoever waits on the first hears that it will not come";
    EXPECT_FALSE(first->isDone());
    EXPECT_TRUE(Log::contains(
        LogLevel::Warning, "Scene load of \"NightSurvival\" replaced by a load of \"MainMenu\""));
}

TEST_F(SceneLoading, MissingSceneFileIsAnErrorNotACrash) {
    std::filesystem::remove(assets / "scenes" / "MainMenu.json");
    // This call gives its result at once, without a frame in between.
    EXPECT_FALSE(rt->loadSceneNow("MainMenu"));
    EXPECT_EQ(rt->activeScene()->name(), "SplashScreen");
    EXPECT_TRUE(Log::containsFragment(LogLevel::Error, "MainMenu.json"));
}

TEST(Log, LinesGoToTheFileAndCanBeReadBack) {
    auto dir = test::makeTempDir("duskline-log");
    ASSERT_TRUE(Log::setFile(dir / "duskline.log"));
    Log::clearLines();
    Log::info("Finsih1");
    Log::warning("Game loose being called multiple times !");
    Log::error("No rewards have been defined in the inspector !");
    // The empty path ends the writing to the file before it is read back; the record in memory
    // keeps its lines.
    Log::setFile({});
    EXPECT_EQ(Log::count(LogLevel::Info, "Finsih1"), 1u);
    EXPECT_TRUE(Log::contains(LogLevel::Warning, "Game loose being called multiple times !"));
    std::string err;
    auto text = readFile(dir / "duskline.log", &err);
    ASSERT_TRUE(text) << err;
    EXPECT_NE(text->find("[info] Finsih1"), std::string::npos);
    EXPECT_NE(text->find("[warning] Game loose being called multiple times !"), std::string::npos);
    EXPECT_NE(text->find("[error] No rewards have been defined in the inspector !"),
              std::string::npos);
    std::filesystem::remove_all(dir);
}

// Past its capacity the record keeps the latest lines, oldest first, and wraps around more
// than once without losing the order.
TEST(Log, KeepsTheLatestLinesInOrderWhenFull) {
    // Keeps some 40000 lines off the console. The setting is shared, so it is turned on again
    // after the loop.
    Log::setConsole(false);
    Log::clearLines();
    const std::size_t extra = Log::capacity + 7;
    for (std::size_t i = 0; i < Log::capacity + extra; ++i) Log::info("line " + std::to_string(i));
    Log::setConsole(true);
    const auto lines = Log::lines();
    ASSERT_EQ(lines.size(), Log::capacity);
    EXPECT_EQ(lines.front().text, "line " + std::to_string(extra));
    EXPECT_EQ(lines.back().text, "line " + std::to_string(Log::capacity + extra - 1));
    EXPECT_EQ(lines[100].text, "line " + std::to_string(extra + 100));
    EXPECT_EQ(Log::count(LogLevel::Info, "line 3"), 0u);
    EXPECT_TRUE(Log::containsFragment(LogLevel::Info, "line 40006"));
    EXPECT_FALSE(Log::containsFragment(LogLevel::Info, "line 20006"));
    // Clearing a record that has wrapped around must also reset where it starts, or the next line
    // would not stand alone.
    Log::clearLines();
    Log::info("after");
    EXPECT_EQ(Log::lines().size(), 1u);
}

}  // namespace
}  // namespace dusk
