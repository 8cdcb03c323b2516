// The story-mission controller on the real story scene: level start, the objective road,
// win and loss with their payments and end sequences, the timer, the controls and sliders.
#include <gtest/gtest.h>

#include <limits>

#include "engine/core/files.h"
#include "engine/core/prefs.h"
#include "engine/kit/kit.h"
#include "tests/game/level/story_fixture.h"

namespace duskline {
namespace {

using dusk::LogLevel;

class MissionController : public test::StoryTest {
  protected:
    // Runs frames until the timer has ticked once.
    void nextTick(const GameController1& c) {
        const float before = c.LevelTime;
        for (int i = 0; i < 120 && c.LevelTime == before; ++i) frames(1);
        ASSERT_NE(c.LevelTime, before) << "the timer did not tick";
    }
};

TEST_F(MissionController, StartKeepsTheChosenLevelAndPlacesItsCharacter) {
    GameController1& c = play(3);
    frames(1);  // the other levels go at the end of the start frame
    for (int n = 1; n <= 5; ++n)
        EXPECT_EQ(at("Level" + std::to_string(n)) != nullptr, n == 3) << "Level" << n;
    EXPECT_TRUE(shown("Level3"));
    // Level 3's own character is the second one, standing on the level's spawn point.
    EXPECT_TRUE(shown("Players/Scout"));
    EXPECT_FALSE(shown("Players/Ranger"));
    EXPECT_EQ(c.PlayerMain.get(), at("Players/Scout"));
    EXPECT_EQ(at("Players/Scout")->position(), at("Level3/Spawn")->position());
    EXPECT_EQ(c.currentLevel, 3);
    EXPECT_EQ(gm().Objectives, 3);
    EXPECT_EQ(c.ObjectivesLeft, 3);
    EXPECT_EQ(gm().GameStatus, "");
    EXPECT_TRUE(gm().Initialized);
    EXPECT_EQ(events(),
              (std::vector<std::string>{
                  "logEvent(story_mode_level_3_started, story_mode_level_3_started, started)"}));
    dusk::GameObject* fx = at("SFXController/FX_AudioSource");
    ASSERT_TRUE(fx);
    EXPECT_EQ(fx->getComponent<dusk::AudioSource>()->priority, 128);
}

// Level 3 starts the Scout; a character chosen in the menus takes its place. Without a menu
// choice the chosen number is not looked at beyond the list check.
TEST_F(MissionController, AChosenCharacterReplacesTheLevelsOwn) {
    struct Case {
        int session;
        int chosen;
        const char* placed;  // nullptr: nobody
    } cases[] = {
        {1, 1, "Ranger"},
        {0, 1, "Scout"},
        {0, 0, "Scout"},
        {1, 0, nullptr},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(testing::Message() << k.session << " " << k.chosen);
        GameManager::ResetForTests();
        dusk::Log::clearLines();
        gm().SessionStatus = k.session;
        gm().CurrentPlayer = k.chosen;
        GameController1& c = play(3);
        EXPECT_EQ(logged(LogLevel::Error, "Player->0 has not been assigned in the inspector !"),
                  k.placed ? 0u : 1u);
        for (const char* name : {"Ranger", "Scout"}) {
            const std::string path = std::string("Players/") + name;
            const bool placed = k.placed && std::string(k.placed) == name;
            EXPECT_EQ(shown(path), placed) << name;
            if (placed) {
                EXPECT_EQ(c.PlayerMain.get(), at(path));
                EXPECT_EQ(at(path)->position(), at("Level3/Spawn")->position());
            }
        }
        if (!k.placed) {
            EXPECT_FALSE(c.PlayerMain);
        }
    }
}

TEST_F(MissionController, SecondaryCharactersArePlacedButNotActivated) {
    play(4);
    EXPECT_TRUE(shown("Players/Ranger"));
    EXPECT_FALSE(shown("Players/Scout"));
    EXPECT_EQ(at("Players/Scout")->position(), at("Level4/SecondarySpawn1")->position());
}

// The road of the objectives: marker, statement a scaled second later with the game halted,
// instruction on confirmation, the next marker on each report, the last report wins.
TEST_F(MissionController, ObjectivesRunOneByOneAndTheLastReportWins) {
    haveSave(SaveData(1, 2, 1, 100));
    GameController1& c = play(2);
    const auto& O = c.Levels[1].Objectives;
    const char* markers[] = {"Level2/Objectives/Marker1", "Level2/Objectives/Marker2",
                             "Level2/Objectives/Marker3"};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        for (int m = 0; m < 3; ++m) EXPECT_EQ(shown(markers[m]), m == i) << markers[m];
        EXPECT_EQ(text("Canvas/MissionStatement/Statement"), O[i].MissionStatement);
        advance(0.9);
        EXPECT_FALSE(shown("Canvas/MissionStatement")) << "play goes on for a second";
        EXPECT_EQ(rt->time().timeScale, 1.0f);
        advance(0.2);
        EXPECT_TRUE(shown("Canvas/MissionStatement"));
        EXPECT_EQ(rt->time().timeScale, 0.0f);
        EXPECT_TRUE(dusk::Audio(rt->context()).paused());
        EXPECT_EQ(gm().GameStatusOn, 1);
        const float timeLeft = c.LevelTime;
        advance(2.0);
        EXPECT_EQ(c.LevelTime, timeLeft) << "the briefing holds the clock";

        click("Canvas/MissionStatement/Confirm");
        EXPECT_FALSE(shown("Canvas/MissionStatement"));
        EXPECT_EQ(text("Canvas/HUD/Instruction"), O[i].Instruction);
        EXPECT_EQ(c.FinishCount, i + 1);
        EXPECT_EQ(rt->time().timeScale, 1.0f);
        EXPECT_FALSE(dusk::Audio(rt->context()).paused());
        EXPECT_EQ(gm().GameStatusOn, 0);
        gm().TaskComplete();
    }
    EXPECT_EQ(logged(LogLevel::Info, "Finsih1"), 1u);
    EXPECT_EQ(logged(LogLevel::Info, "Finsih3"), 2u);
    EXPECT_EQ(logged(LogLevel::Info, "Finsih2"), 1u);
    EXPECT_EQ(logged(LogLevel::Info, "mission"), 3u);
    for (auto* m : markers) EXPECT_FALSE(shown(m));

    // Won: paid and opened at once, panel after the win delay, then halt and an ad.
    EXPECT_EQ(save().Coins, 100 + 300);
    EXPECT_EQ(save().Level2, 3);
    EXPECT_EQ(logged(LogLevel::Info, "Levelend"), 1u);
    EXPECT_FALSE(shown("Canvas/LevelComplete"));
    advance(3.1);
    EXPECT_TRUE(shown("Canvas/LevelComplete"));
    EXPECT_TRUE(shown("Canvas/LevelComplete/Content/NextMission"));
    EXPECT_EQ(gm().GameStatusOn, 1);
    EXPECT_EQ(events().back(),
              "logEvent(story_mode_level_2_completed, story_mode_level_2_completed, completed)");
    EXPECT_EQ(interstitials(), 0);
    advance(2.1);
    EXPECT_EQ(rt->time().timeScale, 0.0f);
    EXPECT_EQ(interstitials(), 1);
    auto onDisk = dusk::readFile(SaveLoad::GetSavePath());
    ASSERT_TRUE(onDisk);
    EXPECT_NE(onDisk->find("\"Coins\": 400"), std::string::npos);
}

TEST_F(MissionController, AWinPaysKillsAndRewardAndOpensTheNextLevelOnlyFromTheTop) {
    struct Case {
        int level;
        int openLevel;  // Level2 before
        int openAfter;
        int coins;  // 4 kills: 40 + the level's reward
    } cases[] = {
        {2, 2, 3, 40 + 300},
        {2, 4, 4, 40 + 300},  // replaying an older level pays again, opens nothing
        {5, 5, 6, 40 + 750},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.level);
        GameManager::ResetForTests();
        haveSave(SaveData(1, k.openLevel, 1, 0));
        GameController1& c = play(k.level);
        reachLastObjective();
        c.Mykills = 4;
        gm().TaskComplete();
        EXPECT_EQ(save().Coins, k.coins);
        EXPECT_EQ(save().Level2, k.openAfter);
        advance(3.1);
        EXPECT_EQ(text("Canvas/LevelComplete/Content/KillCoins/Value"), "40");
        EXPECT_EQ(text("Canvas/LevelComplete/Content/RewardCoins/Value"),
                  std::to_string(k.coins - 40));
        EXPECT_EQ(text("Canvas/LevelComplete/Content/Kills/Value"), "4");
        // The last level has no next one.
        EXPECT_EQ(shown("Canvas/LevelComplete/Content/NextMission"), k.level != 5);
    }
}

// Once the level is decided, later reports change nothing: no second payment, no second
// end sequence, no failure panel over a won level.
TEST_F(MissionController, ReportsAfterTheEndBeganChangeNothing) {
    struct Case {
        const char* what;
        void (*report)(GameManager&);
        const char* status;  // the loss report's mark stays, so a second one is told apart
        std::size_t repeatWarnings;
    } cases[] = {
        {"second objective report", [](GameManager& g) { g.TaskComplete(); }, "", 0},
        {"loss in the win delay", [](GameManager& g) { g.GameLoose(0); }, "Loose", 0},
        {"two losses in the win delay",
         [](GameManager& g) {
             g.GameLoose(0);
             g.GameLoose(1);
         },
         "Loose", 1},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        GameManager::ResetForTests();
        haveSave(SaveData(1, 1, 1, 0));
        play(1);
        reachLastObjective();
        gm().TaskComplete();
        ASSERT_EQ(save().Coins, 150);
        advance(1.0);
        k.report(gm());
        EXPECT_EQ(save().Coins, 150);
        EXPECT_EQ(save().Level2, 2);
        EXPECT_EQ(gm().GameStatus, k.status);
        EXPECT_EQ(logged(LogLevel::Warning, "Game loose being called multiple times !"),
                  k.repeatWarnings);
        EXPECT_EQ(logged(LogLevel::Info, "Levelend"), 1u);
        EXPECT_TRUE(dusk::Log::containsFragment(LogLevel::Info, "is already won"));
        advance(5.0);
        EXPECT_TRUE(shown("Canvas/LevelComplete"));
        EXPECT_FALSE(shown("Canvas/LevelFailed"));
        EXPECT_EQ(interstitials(), 1);
        services.clearCalls();
        dusk::Log::clearLines();
    }
}

// An objective reported before its statement appeared is still announced as the marker
// rules say: the first objective again, its statement over the end of the level, and the
// result waits while the statement holds the game.
TEST_F(MissionController, AWinBeforeTheFirstStatementStillBriefs) {
    haveSave(SaveData());
    play(1);
    advance(0.5);
    gm().Objectives = 1;
    gm().TaskComplete();
    EXPECT_EQ(logged(LogLevel::Info, "Finsih1"), 2u);
    EXPECT_EQ(logged(LogLevel::Info, "Finsih2"), 0u);
    EXPECT_TRUE(shown("Level1/Objectives/Marker1"));
    EXPECT_EQ(save().Coins, 150) << "paid at once";
    confirmStatement();  // the one from the level start
    advance(5.0);
    EXPECT_FALSE(shown("Canvas/LevelComplete")) << "the second statement holds the win delay";
    ASSERT_TRUE(shown("Canvas/MissionStatement"));
    click("Canvas/MissionStatement/Confirm");
    EXPECT_EQ(logged(LogLevel::Info, "mission"), 2u);
    advance(2.5);
    EXPECT_TRUE(shown("Canvas/LevelComplete"));
    EXPECT_EQ(save().Coins, 150);
}

TEST_F(MissionController, ALossInTheFirstTickStopsTheTimerForGood) {
    haveSave(SaveData());
    GameController1& c = load(4);
    c.Levels[3].Minutes = 0;
    c.Levels[3].Seconds = 1;  // the tick at start reaches 0
    frames(1);
    EXPECT_EQ(gm().GameStatus, "Loose");
    EXPECT_EQ(logged(LogLevel::Info, "Levelend"), 1u);
    EXPECT_FALSE(c.isInvoking());
}

TEST_F(MissionController, TimeRunningOutLosesWithReasonZeroAndPaysTheKills) {
    haveSave(SaveData(1, 4, 1, 10));
    GameController1& c = play(4);
    EXPECT_TRUE(shown("Canvas/HUD/Timer"));
    EXPECT_EQ(text("Canvas/HUD/Timer/Text"), "02:59") << "the first tick runs at start";
    confirmStatement();
    c.Levels[3].GiveReward = false;  // the loss pays the kills anyway
    c.Mykills = 2;
    c.LevelTime = 17.0f;
    nextTick(c);
    auto* timerText = at("Canvas/HUD/Timer/Text")->getComponent<dusk::Text>();
    EXPECT_EQ(timerText->text, "00:16");
    EXPECT_NE(timerText->color, glm::vec4(1, 0, 0, 1));
    EXPECT_FALSE(shown("SFXController/CountDown"));
    nextTick(c);
    EXPECT_EQ(timerText->text, "00:15");
    EXPECT_EQ(timerText->color, glm::vec4(1, 0, 0, 1));
    EXPECT_TRUE(shown("SFXController/CountDown"));

    for (int i = 0; i < 15; ++i) nextTick(c);
    EXPECT_EQ(timerText->text, "00:00");
    EXPECT_EQ(c.LevelTime, 0.0f);
    EXPECT_FALSE(shown("SFXController/CountDown"));
    EXPECT_EQ(gm().GameStatus, "Loose");
    EXPECT_EQ(save().Coins, 10 + 20);
    EXPECT_EQ(save().Level2, 4) << "a loss opens nothing";
    EXPECT_TRUE(at("Canvas/LevelFailed/Reason")->activeSelf());
    EXPECT_EQ(text("Canvas/LevelFailed/Reason/Text"), c.States[0].Reason);
    EXPECT_EQ(at("Canvas/LevelFailed/Reason/Icon")->getComponent<dusk::Image>()->sprite.name(),
              "mission_failed");
    EXPECT_EQ(text("Canvas/LevelFailed/Content/KillCoins/Value"), "20");
    EXPECT_EQ(text("Canvas/LevelFailed/Content/TotalCoins/Value"), "20");
    EXPECT_EQ(text("Canvas/LevelFailed/Content/Kills/Value"), "2");
    EXPECT_EQ(text("Canvas/LevelFailed/Content/LevelBadge/Number/Value"), "4");
    EXPECT_EQ(gm().GameStatusOn, 1);
    EXPECT_FALSE(shown("SFXController/NightTheme"));
    EXPECT_FALSE(shown("Level4/Ambience"));
    ASSERT_FALSE(dusk::Audio(rt->context()).oneShots().empty());
    EXPECT_EQ(dusk::Audio(rt->context()).oneShots().back().clip, "story_failed");

    EXPECT_FALSE(shown("Canvas/LevelFailed"));
    advance(2.1);
    EXPECT_TRUE(shown("Canvas/LevelFailed"));
    EXPECT_EQ(events().back(),
              "logEvent(story_mode_level_4_failed, story_mode_level_4_failed, failed)");
    advance(2.1);
    EXPECT_EQ(rt->time().timeScale, 0.0f);
    EXPECT_EQ(interstitials(), 1);
    advance(3.0);
    EXPECT_EQ(timerText->text, "00:00") << "the clock is stopped for good";
}

TEST_F(MissionController, WinningInTheLastSecondsStopsTheCountdownAndKeepsTheClock) {
    haveSave(SaveData());
    GameController1& c = play(4);
    reachLastObjective();
    c.LevelTime = 4.0f;
    nextTick(c);
    ASSERT_TRUE(shown("SFXController/CountDown"));
    gm().TaskComplete();
    EXPECT_FALSE(shown("SFXController/CountDown"));
    advance(5.0);
    EXPECT_EQ(text("Canvas/HUD/Timer/Text"), "00:03");
    EXPECT_EQ(at("Canvas/HUD/Timer/Text")->getComponent<dusk::Text>()->color,
              glm::vec4(1, 0, 0, 1));
    EXPECT_EQ(logged(LogLevel::Info, "Levelend"), 1u);
    EXPECT_EQ(dusk::Audio(rt->context()).oneShots().back().clip, "story_complete");
    EXPECT_TRUE(shown("Canvas/LevelComplete"));
}

TEST_F(MissionController, AnUntimedLevelHasNoClock) {
    GameController1& c = play(1);
    EXPECT_FALSE(shown("Canvas/HUD/Timer"));
    const float limit = c.LevelTime;
    confirmStatement();
    advance(5.0);
    EXPECT_EQ(c.LevelTime, limit);
    EXPECT_EQ(text("Canvas/HUD/Timer/Text"), "00:00") << "never ticked";
    // All of the (empty) limit is left: the window holding 100 percent applies.
    EXPECT_EQ(c.CalculateRewardAmount(0), 150);
    EXPECT_EQ(c.TimePerct, 100.0f);
}

TEST_F(MissionController, RewardWindowsByTimeLeftNameTheOtherRewards) {
    haveSave(SaveData());
    GameController1& c = play(2);  // 4:00; windows 50-100, 20-49, 0-19 give 3, 2, 1
    struct Case {
        float left;
        int other;
    } cases[] = {{240, 3}, {120, 3}, {119, 2}, {48, 2}, {47, 1}, {0, 1}};
    for (auto k : cases) {
        c.LevelTime = k.left;
        EXPECT_EQ(c.CalculateRewardAmount(1), k.other) << k.left;
    }
    // Only a zero limit counts as all of it left; a negative one is divided by like any.
    c.Levels[1].Minutes = -4;
    c.LevelTime = -48;  // 20 percent
    EXPECT_EQ(c.CalculateRewardAmount(1), 2);
    c.Levels[1].Minutes = 4;
    c.LevelTime = 120;
    gm().Objectives = 1;
    gm().TaskComplete();
    EXPECT_EQ(c.Rewardamount, 3);
    EXPECT_EQ(logged(LogLevel::Info, "Reward # 1-> 3 Other"), 1u);
}

TEST_F(MissionController, NextLevelMovesOnExceptFromTheLast) {
    haveSave(SaveData());
    play(2).NextLevel();
    frames(1);
    EXPECT_EQ(gm().CurrentLevel, 3);
    EXPECT_EQ(controller().currentLevel, 3);
    frames(1);
    EXPECT_TRUE(shown("Level3"));

    GameManager::ResetForTests();
    haveSave(SaveData());
    dusk::Ref<GameController1> last(&play(5));
    last->NextLevel();
    frames(2);
    EXPECT_EQ(gm().CurrentLevel, 5);
    EXPECT_TRUE(last) << "no scene was loaded";
}

TEST_F(MissionController, PauseResumeRetryAndMenuControls) {
    haveSave(SaveData());
    dusk::Ref<GameController1> c(&play(2));
    confirmStatement();
    click("Canvas/HUD/Pause");
    EXPECT_TRUE(shown("Canvas/PauseMenu"));
    EXPECT_EQ(rt->time().timeScale, 0.0f);
    EXPECT_TRUE(dusk::Audio(rt->context()).paused());
    EXPECT_EQ(gm().GameStatusOn, 1);
    click("Canvas/PauseMenu/Resume");
    EXPECT_FALSE(shown("Canvas/PauseMenu"));
    EXPECT_EQ(rt->time().timeScale, 1.0f);
    EXPECT_FALSE(dusk::Audio(rt->context()).paused());
    EXPECT_EQ(gm().GameStatusOn, 0);

    // Retry reloads the same level behind the loading screen.
    click("Canvas/HUD/Pause");
    click("Canvas/PauseMenu/Retry");
    EXPECT_TRUE(shown("Canvas/LoadingScreen"));
    frames(1);
    EXPECT_FALSE(c) << "the scene was loaded anew";
    EXPECT_EQ(controller().currentLevel, 2);
    EXPECT_EQ(rt->time().timeScale, 1.0f);

    // The menu control leaves for the main menu.
    confirmStatement();
    click("Canvas/HUD/Pause");
    click("Canvas/PauseMenu/Menu");
    EXPECT_TRUE(shown("Canvas/LoadingScreen"));
    frames(1);
    EXPECT_TRUE(rt->activeScene()->name() == "MainMenu" ||
                dusk::Log::containsFragment(LogLevel::Error, "MainMenu.json"));
}

TEST_F(MissionController, SensitivitySlidersStoreRestoreAndApply) {
    auto slider = [&](const char* name) {
        return at(std::string("Canvas/PauseMenu/") + name)->getComponent<dusk::Slider>();
    };
    auto look = [&] { return at("Players/Ranger/Player")->getComponent<dusk::LookRotator>(); };

    // Never set: the sliders keep their scene values.
    load(1);
    EXPECT_EQ(slider("LookSensitivity")->value(), 0.5f);
    EXPECT_EQ(slider("ScopeSensitivity")->value(), 0.5f);

    // Moving a slider stores at once and reaches the first character's look rotator.
    slider("LookSensitivity")->setValue(0.8f);
    EXPECT_FLOAT_EQ(rt->prefs().getFloat("normal_sensitive"), 1.6f);
    EXPECT_FLOAT_EQ(look()->normalSens, 2.1f);
    slider("ScopeSensitivity")->setValue(0.0f);
    EXPECT_FLOAT_EQ(rt->prefs().getFloat("scope_sensitive"), 0.5f);
    EXPECT_FLOAT_EQ(look()->aimSens, 0.5f);

    // The next level shows them as stored; a stored 0.5 scope counts as set.
    load(2);
    EXPECT_FLOAT_EQ(slider("LookSensitivity")->value(), 0.8f);
    EXPECT_FLOAT_EQ(slider("ScopeSensitivity")->value(), 0.0f);
}

// Values a digest-valid save or the preference store can hold though play never makes them:
// counters stay in range instead of wrapping, and a level that does not exist is reported,
// not indexed.
TEST_F(MissionController, ExtremeStoredValuesNeitherWrapNorCrash) {
    constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
    constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
    struct Case {
        int level;  // the game state's chosen level
        SaveData before;
        bool win;
        std::int32_t coinsAfter, openAfter;
    } cases[] = {
        {5, SaveData(1, 5, 1, kMax), true, kMax, 6},
        {4, SaveData(kMin, 2, kMin, kMin), false, kMin + 20, 2},
        {4, SaveData(kMax, kMax, kMax, kMax - 10), false, kMax, kMax},
        {2, SaveData(-5, 1000, 0, 0), true, 320, 1000},
        {2, SaveData(0, -5, 0, 0), true, 320, -5},
        // A level the scene does not have: reported, and its win opens nothing past the limit.
        {kMax, SaveData(1, kMax, 1, 0), true, 0, kMax},
        {kMin, SaveData(1, kMin, 1, 0), true, 0, kMin + 1},
        {1000, SaveData(1, 1, 1, 0), false, 0, 1},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(testing::Message() << "level " << k.level << ", coins " << k.before.Coins
                                        << ", open " << k.before.Level2);
        GameManager::ResetForTests();
        dusk::Log::clearLines();
        haveSave(k.before);
        GameController1& c = play(k.level);
        const bool known = k.level >= 1 && k.level <= 5;
        EXPECT_EQ(dusk::Log::containsFragment(LogLevel::Error, "has not been assigned"), !known);
        if (known) reachLastObjective();
        c.Mykills = 2;
        if (k.win)
            gm().TaskComplete();
        else
            gm().GameLoose(0);
        advance(6.0);
        if (known) {
            EXPECT_EQ(save().Coins, k.coinsAfter);
        }
        EXPECT_EQ(save().Level2, k.openAfter);
    }
    // "Next level" never steps the chosen level past the 32-bit limit.
    GameManager::ResetForTests();
    play(kMax).NextLevel();
    EXPECT_EQ(gm().CurrentLevel, kMax);
}

TEST_F(MissionController, ExtremeStoredSensitivitiesKeepTheSlidersInRange) {
    const float cases[] = {
        std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
        -std::numeric_limits<float>::infinity(), std::numeric_limits<float>::max(), -1e30f};
    for (float stored : cases) {
        SCOPED_TRACE(stored);
        rt->prefs().setFloat("normal_sensitive", stored);
        rt->prefs().setFloat("scope_sensitive", stored);
        load(1);
        for (const char* name : {"LookSensitivity", "ScopeSensitivity"}) {
            const float v =
                at(std::string("Canvas/PauseMenu/") + name)->getComponent<dusk::Slider>()->value();
            EXPECT_TRUE(v >= 0.0f && v <= 1.0f) << name << " " << v;
        }
    }
}

}  // namespace
}  // namespace duskline
