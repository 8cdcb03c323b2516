// The survival controller: which level it plays, the countdown with its red time, task and
// half-time switch, the food server and its bounded draw, and its own end sequence.
#include "game/modes/survival.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <string>

#include "engine/core/log.h"
#include "engine/ui/graphic.h"
#include "game/game.h"
#include "game/level/game_controller1.h"
#include "game/level/game_manager.h"
#include "game/progress/save_data.h"
#include "tests/support/game_fixture.h"

namespace duskline {
namespace {

class Survival : public test::GameTest {
  protected:
    void SetUp() override {
        GameTest::SetUp();
        rt->createEmptyScene("NightSurvival");
        frames(1);
    }
    void saved(int level2, int coins = 0) {
        // Level1 (the rank) 3, as the result panels show it.
        SaveData::SetInstance(SaveData(3, level2, 1, coins));
        SaveLoad::SaveProgress();
        SaveData::ClearInstance();
    }

    dusk::GameObject* textObject(const char* name, dusk::GameObject* parent) {
        auto* o = rt->createObject(name, parent);
        o->addComponent<dusk::Text>();
        return o;
    }
    // A result panel with texts at 0/1/0, 0/2/0, 0/3/0, 0/7/1/0 and 0/7/2/0.
    dusk::GameObject* panel(const char* name) {
        auto* p = rt->createObject(name);
        auto* content = rt->createObject("Content", p);
        for (int i = 0; i < 7; ++i)
            textObject("Value", rt->createObject("Row" + std::to_string(i), content));
        auto* badge = rt->createObject("Badge", content);
        rt->createObject("Label", badge);
        textObject("Value", rt->createObject("Rank", badge));
        textObject("Value", rt->createObject("Story", badge));
        // The rank bar of the unused bar variant: 1/0 the fill, 1/1/0 the label.
        auto* rank = rt->createObject("RankBar", p);
        auto* bar = rt->createObject("Fill", rank)->addComponent<dusk::Image>();
        bar->setFillAmount(0.0f);
        textObject("Value", rt->createObject("Label", rank));
        p->setActive(false);
        return p;
    }

    // The controller with a timer text, kill box, fifteen food points and a food template;
    // set up at once (its scene object is created active), first frame on the next frame.
    GameControllerSurvival& make() {
        auto* templates = rt->createObject("Templates");
        food = rt->createObject("Food", templates);
        food->tag = "Food";
        templates->setActive(false);
        points = rt->createObject("Foodpoints");
        for (int i = 0; i < 15; ++i) rt->createObject("Point" + std::to_string(i), points);
        auto* timerBox = rt->createObject("Timer");
        timer = textObject("Text", timerBox)->getComponent<dusk::Text>();
        auto* pkill = rt->createObject("Pkill");
        killText = textObject("Text", pkill)->getComponent<dusk::Text>();

        auto* holder = rt->createObject("Survival");
        holder->setActive(false);
        auto* c = holder->addComponent<GameControllerSurvival>();
        c->Food = food;
        c->Foodpoints = points;
        c->Timer = timerBox;
        c->Pkill = pkill;
        c->Game_Elements.Timer_txt = timer;
        c->Game_Elements.LevelComplete = panel("Won");
        c->Game_Elements.LevelFailed = panel("Lost");
        c->GameWinDelay = 2.0f;
        c->GameLooseDelay = 1.0f;
        holder->setActive(true);
        return *c;
    }

    static std::string textAtPath(dusk::GameObject* panel, std::initializer_list<int> path) {
        dusk::Text* t = textAt(panel, path);
        return t ? t->text : "<none>";
    }
    int foods() {
        int n = 0;
        for (std::size_t i = 0; i < points->childCount(); ++i)
            n += int(points->child(i)->childCount());
        return n;
    }
    bool red() { return timer->color == glm::vec4(1, 0, 0, 1); }

    dusk::GameObject *food = nullptr, *points = nullptr;
    dusk::Text *timer = nullptr, *killText = nullptr;
};

TEST_F(Survival, PlaysTheChosenLevelOnlyWhenThePlayerChoseOne) {
    struct Case {
        int session, chosen, saved, plays;
        float countdown;
    } cases[] = {
        {0, 1, 3, 3, 240.0f},  // started without the menus: the highest open level
        {0, 5, 2, 2, 180.0f},
        {1, 1, 3, 1, 120.0f},  // chosen in level selection: kept
        {1, 4, 4, 4, 300.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("session " + std::to_string(c.session) + " chosen " +
                     std::to_string(c.chosen));
        GameManager::ResetForTests();
        saved(c.saved);
        gm().SessionStatus = c.session;
        gm().CurrentLevel = c.chosen;
        GameControllerSurvival& s = make();
        EXPECT_EQ(gm().CurrentLevel, c.plays);
        EXPECT_EQ(s.currentLevel, c.plays);
        EXPECT_EQ(s.FullLevelTime, c.countdown);
        EXPECT_TRUE(gm().Initialized);
        rt->destroy(&s.object());
        frames(1);
    }
}

TEST_F(Survival, LevelOneCountsDownFromOneFiftyNineToTheTask) {
    saved(1);
    gm().Objectives = 3;
    gm().StateOfGame = "attacking";  // left over from an earlier level
    GameControllerSurvival& s = make();
    frames(1);
    EXPECT_EQ(timer->text, "01:59");
    EXPECT_EQ(gm().StateOfGame, "normal");

    advance(58.5);  // 61 s left
    EXPECT_EQ(timer->text, "01:01");
    EXPECT_EQ(gm().StateOfGame, "normal");
    advance(1.0);
    EXPECT_EQ(timer->text, "01:00");
    EXPECT_EQ(gm().StateOfGame, "attacking");
    gm().StateOfGame = "normal";  // set on that one tick only
    advance(29.0);
    EXPECT_EQ(timer->text, "00:31");
    EXPECT_FALSE(red());
    EXPECT_EQ(gm().StateOfGame, "normal");
    advance(1.0);
    EXPECT_EQ(timer->text, "00:30");
    EXPECT_TRUE(red());
    advance(29.0);
    EXPECT_EQ(timer->text, "00:01");
    EXPECT_EQ(gm().Objectives, 3);
    advance(1.0);
    EXPECT_EQ(timer->text, "00:00");
    EXPECT_EQ(gm().Objectives, 2);
    advance(3.0);
    EXPECT_EQ(s.LevelTime, -1.0f);
    EXPECT_EQ(timer->text, "00:00");
    EXPECT_EQ(gm().Objectives, 2);
}

TEST_F(Survival, AfterALossTheCountdownHoldsButIsRedrawn) {
    saved(2);
    GameControllerSurvival& s = make();
    frames(1);
    advance(10.0);
    gm().GameStatus = "Loose";
    const float left = s.LevelTime;
    timer->text = "scribbled";
    advance(5.0);
    EXPECT_EQ(s.LevelTime, left);
    EXPECT_EQ(timer->text, "02:49");
}

TEST_F(Survival, ServesTenFoodsAndOneMoreForEachRaisedFlag) {
    saved(1);
    make();
    frames(1);
    EXPECT_EQ(foods(), 10);
    for (std::size_t i = 0; i < points->childCount(); ++i)
        EXPECT_LE(points->child(i)->childCount(), 1u);
    dusk::GameObject* placed = nullptr;
    for (std::size_t i = 0; i < points->childCount() && !placed; ++i)
        if (points->child(i)->childCount()) placed = points->child(i)->child(0);
    EXPECT_EQ(placed->localPosition, glm::vec3(0.0f));
    EXPECT_TRUE(placed->activeInHierarchy());
    EXPECT_EQ(placed->tag, "Food");

    // Two foods eaten in one frame raise the one flag: one new food.
    int eaten = 0;
    for (std::size_t i = 0; i < points->childCount() && eaten < 2; ++i)
        if (points->child(i)->childCount()) {
            rt->destroy(points->child(i)->child(0));
            ++eaten;
        }
    gm().Foodtrigger = true;
    gm().Foodtrigger = true;
    frames(2);
    EXPECT_FALSE(gm().Foodtrigger);
    EXPECT_EQ(foods(), 9);
}

TEST_F(Survival, AFoodBeingRemovedStillTakesItsPointAndAFullMapPlacesNothing) {
    saved(1);
    GameControllerSurvival& s = make();
    frames(1);
    for (int i = 0; i < 4; ++i) ASSERT_TRUE(s.FoodServer());
    ASSERT_EQ(foods(), 14);
    int freePoint = -1;
    for (std::size_t i = 0; i < 15; ++i)
        if (!points->child(i)->childCount()) freePoint = int(i);
    // The eaten food goes at the end of this frame; the new one must take the free point.
    dusk::GameObject* eatenPoint = points->child(freePoint == 0 ? 1 : 0);
    rt->destroy(eatenPoint->child(0));
    ASSERT_TRUE(s.FoodServer());
    EXPECT_EQ(points->child(std::size_t(freePoint))->childCount(), 1u);
    frames(1);
    EXPECT_EQ(eatenPoint->childCount(), 0u);

    ASSERT_TRUE(s.FoodServer());  // the last free point
    EXPECT_FALSE(s.FoodServer());
    EXPECT_EQ(dusk::Log::count(dusk::LogLevel::Warning,
                               "Food server: every food point is taken, no food placed"),
              1u);
}

TEST_F(Survival, ItsOwnEndSequencePaysAndShowsTheResult) {
    struct Case {
        bool lost;
        int kills, coinsAfter, level2After;
        const char* killCoins;
    } cases[] = {
        // Level 3: K = M x 11; a win pays 10 x 3 + K + 50.
        {false, 4, 100 + 30 + 44 + 50, 4, "44"},
        {true, 4, 100 + 44, 3, "44"},
        {false, 0, 100 + 80, 4, "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.lost ? "lost" : "won") + " with " + std::to_string(c.kills));
        GameManager::ResetForTests();
        saved(3, 100);
        GameControllerSurvival& s = make();
        frames(1);
        s.Mykills = c.kills;
        gm().Objectives = 0;
        if (c.lost) gm().GameStatus = "Loose";
        s.OnLevelCheck(0);
        EXPECT_TRUE(gm().levelend);
        EXPECT_EQ(SaveData::Instance()->Coins, c.coinsAfter);
        // A late report (a death during the win delay) neither pays nor ends it again.
        gm().GameStatus = "Loose";
        s.OnLevelCheck(0);
        if (!c.lost) gm().GameStatus.clear();
        EXPECT_EQ(SaveData::Instance()->Coins, c.coinsAfter);
        auto* shownPanel =
            (c.lost ? s.Game_Elements.LevelFailed : s.Game_Elements.LevelComplete).get();
        EXPECT_FALSE(shownPanel->activeSelf());
        advance(c.lost ? 1.05 : 2.05);
        EXPECT_TRUE(shownPanel->activeSelf());
        EXPECT_FALSE(s.Timer->activeSelf());
        EXPECT_EQ(textAtPath(shownPanel, {0, 1, 0}), c.killCoins);
        EXPECT_EQ(textAtPath(shownPanel, {0, 7, 1, 0}), "3");
        EXPECT_EQ(SaveData::Instance()->Level2, c.level2After);
        // The countdown was cancelled with the end sequence.
        const float left = s.LevelTime;
        advance(3.0);
        EXPECT_EQ(s.LevelTime, left);
        rt->destroy(&s.object());
        frames(1);
    }
}

// Story progress and coins a digest-valid save can hold though play never makes them: the
// level counter does not wrap at the limit, coins stay in range and the countdown, the
// result texts and the rank bar are worked out without overflow.
TEST_F(Survival, ExtremeSavedValuesNeitherWrapNorOverflow) {
    constexpr int kMax = std::numeric_limits<std::int32_t>::max();
    constexpr int kMin = std::numeric_limits<std::int32_t>::min();
    struct Case {
        int level2, coins;
        bool lost;
        int level2After;
        long long coinsAfter;
    } cases[] = {
        {kMax, kMax, false, kMax, kMax},
        {kMax, 0, true, kMax, kMax},  // kill coins at that level reach the limit
        {1000, kMin, false, 1001, kMin + 10000LL + 50 + 4LL * 2005},
        {kMin, kMin, false, kMin + 1, kMin},
        {-5, 0, false, -4, 0},
        {0, 0, true, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "level " << c.level2 << ", coins " << c.coins
                                        << (c.lost ? ", lost" : ", won"));
        GameManager::ResetForTests();
        saved(c.level2, c.coins);
        GameControllerSurvival& s = make();
        frames(1);
        EXPECT_EQ(s.currentLevel, c.level2);
        EXPECT_TRUE(std::isfinite(s.FullLevelTime));
        s.Mykills = 4;
        gm().Objectives = 0;
        if (c.lost) gm().GameStatus = "Loose";
        s.OnLevelCheck(0);
        advance(3.0);
        EXPECT_EQ(SaveData::Instance()->Level2, c.level2After);
        if (c.coinsAfter >= kMin && c.coinsAfter <= kMax && c.level2 > 0) {
            EXPECT_EQ(SaveData::Instance()->Coins, c.coinsAfter);
        }
        rt->destroy(&s.object());
        frames(1);
    }
}

TEST_F(Survival, TheUnusedRankBarFillsToItsTargetAndPromotesOnAFullBar) {
    saved(1);
    GameControllerSurvival& s = make();
    frames(1);
    auto* bar = s.Game_Elements.LevelComplete->childAt({1, 0})->getComponent<dusk::Image>();
    // No limit loaded (the controller never loads one): nothing to fill against.
    s.calculateRankOnWin1();
    EXPECT_EQ(dusk::Log::count(dusk::LogLevel::Warning,
                               "Survival rank bar: no power limit, nothing to show"),
              1u);

    // A gain of 50 x 1 with no kills exactly fills the room of 50: the bar runs to full on
    // real time, even paused, and the story level goes up once.
    s.CurrentPowerValueLimit = 100.0f;
    s.CurrentPowerValue = 50.0f;
    rt->time().timeScale = 0.0f;
    s.calculateRankOnWin1();
    EXPECT_FLOAT_EQ(bar->fillAmount(), 0.51f);  // the first step at once
    advance(6.0);
    EXPECT_EQ(SaveData::Instance()->Level2, 2);
    // The leftover step puts the bar back at the power held; at one half it promotes no more.
    EXPECT_FLOAT_EQ(bar->fillAmount(), 0.5f);
    EXPECT_EQ(textAtPath(s.Game_Elements.LevelComplete.get(), {1, 1, 0}), "2");
}

}  // namespace
}  // namespace duskline
