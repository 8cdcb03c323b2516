// Every scene the game ships, and every level of its play scenes, runs without a designer
// error: each is loaded as a player reaches it, played a little and, where it is a play
// scene, lost and won; no error line and no warning about the scene's data may appear. The story
// scene's failure panel names the level played.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/log.h"
#include "game/level/scenes.h"
#include "tests/support/game_fixture.h"

namespace duskline {
namespace {

class ShippedScenes : public test::GameTest, protected test::RecordedServices {
  protected:
    void SetUp() override {
        GameTest::SetUp();
        install(*rt);
    }
};

// The lines a designer's mistake gives: every error, and the warnings about scene data
// (their fixed texts all point at the inspector).
std::vector<std::string> designerErrors() {
    std::vector<std::string> out;
    for (const dusk::LogLine& l : dusk::Log::lines()) {
        const bool data = l.text.find("inspector") != std::string::npos;
        if (l.level == dusk::LogLevel::Error || (l.level == dusk::LogLevel::Warning && data))
            out.push_back(std::string(dusk::logLevelName(l.level)) + ": " + l.text);
    }
    return out;
}

TEST_F(ShippedScenes, RunEveryLevelLostAndWonWithoutADesignerError) {
    struct Case {
        const char* scene;
        int levels;         // 0: a screen around play, played once, neither lost nor won
        const char* badge;  // the failure panel's level number, when the scene has one
    };
    const Case cases[] = {
        {"SplashScreen", 0, nullptr},
        {"MainMenu", 0, nullptr},
        {"LevelSelection", 0, nullptr},
        {"PlayerSelection", 0, nullptr},
        {"BoxP5", 1, nullptr},
        {"NightP5", 1, nullptr},
        {"NightSurvival", 5, "Canvas/LevelFailed/Content/LevelBadge/Number/Value"},
        {"TrainingGround", 15, nullptr},
        {"FiringRange", 6, nullptr},
    };
    for (const Case& c : cases) {
        const bool play = c.levels > 0;
        for (int level = 1; level <= std::max(c.levels, 1); ++level) {
            for (const bool win :
                 play ? std::vector<bool>{false, true} : std::vector<bool>{false}) {
                SCOPED_TRACE(std::string(c.scene) + " level " + std::to_string(level) +
                             (play ? win ? " won" : " lost" : ""));
                GameManager::ResetForTests();
                SaveData::ClearInstance();
                // Chosen in the menus, as a player starts it.
                gm().SessionStatus = 1;
                gm().CurrentLevel = level;
                gm().pvpCounter = 10;
                dusk::Log::clearLines();
                ASSERT_TRUE(rt->loadSceneNow(c.scene));
                advance(3.0);
                // A statement holds the story; its button lets play go on.
                auto confirm = [&] {
                    if (shown("Canvas/MissionStatement")) click("Canvas/MissionStatement/Confirm");
                };
                confirm();
                if (play && !win) {
                    // Lost as the clock, hunger or a death lose it; then the result panel.
                    gm().GameLoose(0);
                    advance(8.0);
                    EXPECT_EQ(gm().GameStatus, "Loose");
                } else if (play) {
                    // Every objective reported done, as the areas and the night's clock do.
                    for (int report = 0; report < 8 && gm().Objectives > 0; ++report) {
                        gm().TaskComplete();
                        advance(1.5);
                        confirm();
                    }
                    if (gm().Objectives == 0 && isTeamBattleScene(c.scene)) gm().TaskComplete();
                    advance(8.0);
                    EXPECT_EQ(gm().Objectives, 0);
                    EXPECT_EQ(gm().GameStatus, "");
                    EXPECT_TRUE(shown("Canvas/LevelComplete") || shown("Canvas/FinalComplete"));
                }
                EXPECT_EQ(designerErrors(), std::vector<std::string>{});
                if (c.badge && !win) {
                    EXPECT_TRUE(shown("Canvas/LevelFailed"));
                    EXPECT_EQ(text(c.badge), std::to_string(level));
                }
            }
        }
    }
}

}  // namespace
}  // namespace duskline
