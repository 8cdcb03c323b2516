// The five story levels played as a person plays them: a save file that opens the level,
// the story scene, and an input script (tests/game/missions/scripts/levelN.txt) that turns
// to meet the night's wave coming up the valley and shoots it down, walks each objective
// area, confirms the statements and holds the camp until dawn. Nothing but
// the script touches the game; the checks read the HUD, the panels, the log and the save.
// An idle player (no script at all) reaches a result in every level too.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "engine/ai/soldier.h"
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
        // The end sequence goes on a moment behind the panel.
        for (int i = 0; i < 45; ++i) rt->frame(step);
    }
    std::string figure(const std::string& panel, const std::string& row) {
        return text("Canvas/" + panel + "/Content/" + row + "/Value");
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
    // The night's wave (two soldiers, three from level 5) came for the player and fell.
    const int wave = level < 5 ? 2 : 3;
    EXPECT_EQ(text("Canvas/HUD/Kills/Text"), std::to_string(wave));
    int standing = 0;
    for (auto* s : rt->findObjectsOfType<dusk::Soldier>()) standing += s->alive();
    EXPECT_EQ(standing, 0);
    // The survival rules paid the night: kill coins, the night's bonus, and nothing twice.
    const int killCoins = wave * (2 * level + 5), bonus = 10 * level + 50;
    EXPECT_EQ(figure("LevelComplete", "KillCoins"), std::to_string(killCoins));
    EXPECT_EQ(figure("LevelComplete", "RewardCoins"), std::to_string(bonus));
    EXPECT_EQ(figure("LevelComplete", "Kills"), std::to_string(wave));
    EXPECT_EQ(text("Canvas/LevelComplete/Content/Progress/Rank/Value"), "1");
    EXPECT_EQ(text("Canvas/LevelComplete/Content/Progress/Story/Value"), std::to_string(level));
    EXPECT_EQ(SaveData::Instance()->Coins, killCoins + bonus);
    EXPECT_EQ(SaveData::Instance()->Level2, level + 1);
    EXPECT_FALSE(shown("Canvas/HUD/SurvivalTimer"));
    // The last level has no next one to offer.
    EXPECT_EQ(shown("Canvas/LevelComplete/Content/NextMission"), level < 5);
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
    if (shown("Canvas/LevelFailed")) {
        // Overrun by the wave without a shot fired: no coins, the night still to win.
        EXPECT_EQ(figure("LevelFailed", "KillCoins"), "0");
        EXPECT_EQ(figure("LevelFailed", "Kills"), "0");
        EXPECT_EQ(text("Canvas/LevelFailed/Content/Progress/Story/Value"), std::to_string(level));
        EXPECT_EQ(SaveData::Instance()->Coins, 0);
        EXPECT_EQ(SaveData::Instance()->Level2, level);
    }
}

INSTANTIATE_TEST_SUITE_P(Levels, StoryPlay, ::testing::Values(1, 2, 3, 4, 5));

}  // namespace
}  // namespace duskline
