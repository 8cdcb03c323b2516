// The five story levels played as a person plays them: a save file that opens the level,
// the story scene, and an input script (tests/game/missions/scripts/levelN.txt) that walks
// each objective area, confirms the statements and holds the camp until dawn. Nothing but
// the script touches the game; the checks read the HUD, the panels, the log and the save.
// An idle player (no script at all) reaches a result in every level too.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "engine/core/context.h"
#include "engine/core/log.h"
#include "engine/input/input.h"
#include "engine/input/input_script.h"
#include "engine/services/recording_services.h"
#include "engine/ui/button.h"
#include "engine/ui/graphic.h"
#include "game/frontend/save_data.h"
#include "game/game.h"
#include "game/level/game_manager.h"
#include "tests/support/game_fixture.h"
#include "tests/support/ui_fixture.h"

namespace duskline {
namespace {

namespace fs = std::filesystem;
const fs::path kScripts = fs::path(__FILE__).parent_path() / "scripts";

class StoryPlay : public test::GameTest,
                  protected test::RecordedServices,
                  protected dusk::test::ScriptedInput,
                  public ::testing::WithParamInterface<int> {
  protected:
    void SetUp() override {
        GameTest::SetUp();
        install(*rt);
        feedScript(*rt, [this](std::string_view p) {
            dusk::GameObject* o = rt->activeScene()->findPath(p);
            if (auto* b = o ? o->getComponent<dusk::Button>() : nullptr) b->click();
        });
    }
    void withScript(const std::string& name) {
        std::string error;
        script = dusk::InputScript::load(kScripts / name, &error);
        ASSERT_TRUE(script) << error;
    }
    // Runs until a result panel shows or `limit` seconds of real time have passed.
    void playUntilResult(double limit) {
        ASSERT_TRUE(rt->loadSceneNow("NightSurvival"));
        const float step = 1.0f / 30.0f;
        while (rt->time().unscaledTime < limit && !shown("Canvas/LevelComplete") &&
               !shown("Canvas/LevelFailed"))
            rt->frame(step);
    }
};

TEST_P(StoryPlay, WalkingTheAreasAndSurvivingWinsTheLevel) {
    const int level = GetParam();
    saved(level);
    withScript("level" + std::to_string(level) + ".txt");
    playUntilResult(script->endTime() + 30.0);
    EXPECT_TRUE(shown("Canvas/LevelComplete"))
        << "dawn in " << text("Canvas/HUD/SurvivalTimer/Text") << ", objectives left "
        << GameManager::Instance().Objectives;
    EXPECT_FALSE(shown("Canvas/LevelFailed"));
    EXPECT_EQ(text("Canvas/HUD/SurvivalTimer/Text"), "00:00");
    EXPECT_EQ(dusk::Log::count(dusk::LogLevel::Info, "Finsih2"), 1u);
    EXPECT_EQ(dusk::Log::count(dusk::LogLevel::Info, "scene error"), 0u);
    EXPECT_EQ(SaveData::Instance()->Level2, level + 1);
    EXPECT_GT(SaveData::Instance()->Coins, 0);
    // The night's wave (two soldiers, three from level 5) held its guard post above the route.
    int soldiers = 0;
    dusk::GameObject* wave = rt->activeScene()->findPath("Enemies");
    for (std::size_t i = 0; i < wave->childCount(); ++i) {
        dusk::GameObject* s = wave->child(i);
        if (!s->activeInHierarchy()) continue;
        ++soldiers;
        EXPECT_GT(s->position().y, 5.0f) << s->name << " left the guard post";
    }
    EXPECT_EQ(soldiers, level < 5 ? 2 : 3);
}

TEST_P(StoryPlay, AnIdlePlayerReachesAResult) {
    const int level = GetParam();
    saved(level);
    const double survival = 60.0 * level + 60.0;
    playUntilResult(survival + 240.0);
    EXPECT_TRUE(shown("Canvas/LevelComplete") || shown("Canvas/LevelFailed"))
        << "dawn in " << text("Canvas/HUD/SurvivalTimer/Text") << ", limit "
        << text("Canvas/HUD/Timer/Text");
    EXPECT_FALSE(shown("Canvas/MissionStatement"));
}

INSTANTIATE_TEST_SUITE_P(Levels, StoryPlay, ::testing::Values(1, 2, 3, 4, 5));

}  // namespace
}  // namespace duskline
