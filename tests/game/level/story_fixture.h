// A runtime with the game's components, fresh game state and save record, recording
// services, and helpers to start a level of the story scene and work its controls. The
// mission controller's tests run on a mission yard (tests/data/story/NightSurvival.json) that
// stands in for the story scene: plain marker levels whose records try the controller's other
// paths, no survival rules, and the story scene's own panels, players and sounds (the story
// generator copies them over), so that the tests do not change with the shipped levels but
// never test an old panel; every other scene is the project's own.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/audio.h"
#include "engine/core/log.h"
#include "game/level/game_controller1.h"
#include "tests/support/game_fixture.h"

namespace duskline::test {

class StoryTest : public GameTest, protected RecordedServices {
  protected:
    void SetUp() override {
        GameTest::SetUp();
        useMissionYard();
        install(*rt);
        dusk::Audio(rt->context()).clearPlays();
    }
    void TearDown() override {
        GameTest::TearDown();
        std::error_code ec;
        std::filesystem::remove_all(yard, ec);
    }

    // The project's assets with the mission yard in place of the story scene.
    void useMissionYard() {
        namespace fs = std::filesystem;
        realAssets = assetsDir;
        yard = dusk::test::makeTempDir("mission-yard");
        for (const char* sub : {"sounds", "textures", "prefabs", "models"})
            if (fs::exists(realAssets / sub))
                fs::create_directory_symlink(realAssets / sub, yard / sub);
        fs::create_directories(yard / "scenes");
        for (const auto& e : fs::directory_iterator(realAssets / "scenes"))
            if (e.path().filename() != "NightSurvival.json")
                fs::create_symlink(e.path(), yard / "scenes" / e.path().filename());
        const fs::path data = fs::path(__FILE__).parent_path().parent_path().parent_path() / "data";
        fs::create_symlink(data / "story" / "NightSurvival.json",
                           yard / "scenes" / "NightSurvival.json");
        rt.reset();
        assetsDir = yard;
        rt = std::make_unique<dusk::Runtime>(config());
        scene = &rt->createEmptyScene("Test");
    }

    // Loads the story scene for `level`; the controller has not started yet.
    GameController1& load(int level) {
        gm().CurrentLevel = level;
        EXPECT_TRUE(rt->loadSceneNow("NightSurvival"));
        return controller();
    }
    // Loads and runs the first frame: the level has started.
    GameController1& play(int level) {
        GameController1& c = load(level);
        frames(1);
        return c;
    }

    GameController1& controller() {
        auto* o = rt->findWithTag("GameController");
        auto* c = o ? o->getComponent<GameController1>() : nullptr;
        if (!c) throw std::runtime_error("no GameController1 in the scene");
        return *c;
    }

    // Waits out the statement of the current objective and confirms it with its button.
    void confirmStatement() {
        advance(1.1);
        ASSERT_TRUE(shown("Canvas/MissionStatement")) << "no mission statement showing";
        click("Canvas/MissionStatement/Confirm");
    }
    // Reports every objective but the last, confirming each statement.
    void reachLastObjective() {
        confirmStatement();
        while (gm().Objectives > 1) {
            gm().TaskComplete();
            confirmStatement();
        }
    }

    std::size_t logged(dusk::LogLevel level, const std::string& text) {
        return dusk::Log::count(level, text);
    }

    std::filesystem::path realAssets;  // the project's assets
    std::filesystem::path yard;        // the assets the tests run on
};

}  // namespace duskline::test
