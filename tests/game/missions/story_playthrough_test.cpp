// The five story levels played as a person plays them: a save file that opens the level,
// the story scene, and an input script (tests/game/missions/scripts/levelN.txt) that turns
// to meet the night's wave coming up the valley and shoots it down, walks each objective
// area, confirms the statements and holds the camp until dawn. Nothing but
// the script touches the game; the checks read the HUD, the panels, the log and the save.
// An idle player (no script at all) reaches a result in every level too.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "engine/ai/soldier.h"
#include "engine/core/context.h"
#include "engine/core/log.h"
#include "engine/input/input.h"
#include "engine/input/input_script.h"
#include "engine/kit/look_rotator.h"
#include "engine/services/recording_services.h"
#include "engine/ui/button.h"
#include "engine/ui/graphic.h"
#include "game/game.h"
#include "game/level/game_manager.h"
#include "game/progress/save_data.h"
#include "tests/support/game_fixture.h"
#include "tests/support/ui_fixture.h"

namespace duskline {
namespace {

namespace fs = std::filesystem;
const fs::path kScripts = fs::path(__FILE__).parent_path() / "scripts";
// The step the scripts' look turns are counted in.
constexpr float kStoryStep = 1.0f / 30.0f;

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
        while (rt->time().unscaledTime < limit && !shown("Canvas/LevelComplete") &&
               !shown("Canvas/LevelFailed"))
            rt->frame(kStoryStep);
        // The end sequence goes on a moment behind the panel.
        for (int i = 0; i < 45; ++i) rt->frame(kStoryStep);
    }
    std::string figure(const std::string& panel, const std::string& row) {
        return text("Canvas/" + panel + "/Content/" + row + "/Value");
    }
};

class StoryPlayAssumptions : public test::GameTest, protected test::RecordedServices {
  protected:
    void SetUp() override {
        GameTest::SetUp();
        install(*rt);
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

// The scripts turn the view by counting frames of look input: a changed look speed or step
// sends every walk astray, so say which figure moved instead of a level that is not won.
TEST_F(StoryPlayAssumptions, TheScriptsWereCountedForTheGamesLookSpeedsAndStep) {
    std::ifstream in(kScripts / "timeline.json");
    ASSERT_TRUE(in) << "no timeline.json beside the scripts";
    const auto assumes = nlohmann::json::parse(in).at("assumes");
    saved(1);
    ASSERT_TRUE(rt->loadSceneNow("NightSurvival"));
    rt->frame(kStoryStep);
    dusk::LookRotator* look = nullptr;
    for (auto* l : rt->findObjectsOfType<dusk::LookRotator>())
        if (l->object().activeInHierarchy()) look = l;
    ASSERT_NE(look, nullptr) << "no player looks round in the story scene";
    const char* regenerate = ": change it in tools/scenegen/night_survival.py and run it again";
    EXPECT_NEAR(assumes.at("frame").get<double>(), kStoryStep, 1e-6)
        << "the frame step" << regenerate;
    EXPECT_FLOAT_EQ(assumes.at("lookDegrees").get<float>(), look->normalSens * look->degreesPerUnit)
        << "LOOK_DEGREES" << regenerate;
    EXPECT_FLOAT_EQ(assumes.at("aimLookDegrees").get<float>(), look->aimSens * look->degreesPerUnit)
        << "AIM_LOOK_DEGREES" << regenerate;
}

}  // namespace
}  // namespace duskline
