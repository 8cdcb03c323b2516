// The game state: its first values and the dispatch of objective and loss reports by the
// active scene's name.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/level/team_battle_hooks.h"
#include "tests/game/level/story_fixture.h"

namespace duskline {
namespace {

using dusk::LogLevel;

// Stands in for the team-battle controller: records what reaches it.
class FakeBattle : public dusk::Behaviour, public TeamBattleHooks {
    DUSK_BEHAVIOUR(FakeBattle)
  public:
    std::vector<std::string> calls;
    void OnLevelCheck(int reason) override {
        // GameStatus is recorded as it stands during the call, which lets a test see that a loss
        // is marked before the controller hears of it. With an empty status the entry ends in a
        // space, as in "check 0 ".
        calls.push_back("check " + std::to_string(reason) + " " +
                        GameManager::Instance().GameStatus);
    }
    void onFinish() override { calls.push_back("finish"); }
    void SwitchPlayer(int index, bool active) override {
        calls.push_back("switch " + std::to_string(index) + (active ? " on" : " off"));
    }
    void setTimerPaused(bool paused) override { calls.push_back(paused ? "pause" : "resume"); }
    void countPlayerKill() override { calls.push_back("kill"); }
    void countTeamKill(bool enemyDied) override {
        calls.push_back(enemyDied ? "enemy died" : "ally died");
    }
};

class GameState : public test::StoryTest {
  protected:
    // The game state looks for its controller on the object tagged GameController, so the tag is
    // what connects the fake. The returned reference is good only until the next scene is created.
    FakeBattle& battleScene(const std::string& name) {
        rt->createEmptyScene(name);
        auto* o = rt->createObject("Controller");
        o->tag = "GameController";
        return *o->addComponent<FakeBattle>();
    }
};

TEST_F(GameState, FirstValues) {
    GameManager& g = gm();
    EXPECT_FALSE(g.Initialized);
    EXPECT_EQ(g.CurrentLevel, 1);
    EXPECT_EQ(g.CurrentPlayer, 1);
    EXPECT_EQ(g.GameStatus, "");
    EXPECT_EQ(g.Objectives, 0);
    EXPECT_EQ(g.SessionStatus, 0);
    EXPECT_EQ(g.GameStatusOn, 0);
    EXPECT_EQ(g.Gun1, 1);
    EXPECT_EQ(g.Gun2, 3);
    EXPECT_EQ(g.StateOfGame, "normal");
    EXPECT_EQ(g.Mode, 2);
    EXPECT_EQ(g.WeaponsTexture, std::vector<std::int32_t>(8, 0));
    EXPECT_EQ(g.pvpCounter, 0);
    EXPECT_EQ(&GameManager::Instance(), &g);
    // A value other than the default 1, so that a state rebuilt by the scene change would show.
    g.CurrentLevel = 4;
    rt->createEmptyScene("MainMenu");
    EXPECT_EQ(GameManager::Instance().CurrentLevel, 4) << "scene changes keep the state";
}

TEST_F(GameState, ReportsFromScenesWithoutAControllerAreSceneErrors) {
    rt->createEmptyScene("MainMenu");
    gm().Objectives = 2;
    gm().TaskComplete();
    EXPECT_EQ(gm().Objectives, 1) << "lowered before the scene is looked at";
    // A report at zero must not take the count to -1. It is still handled as a report, so it adds
    // its own "scene error" line.
    gm().Objectives = 0;
    gm().TaskComplete();
    EXPECT_EQ(gm().Objectives, 0);
    gm().GameLoose(0);
    EXPECT_EQ(gm().GameStatus, "");
    // Two objective reports after the count was set and one loss make three lines. The loss leaves
    // GameStatus empty because this scene has no controller role to receive it.
    EXPECT_EQ(logged(LogLevel::Info, "scene error"), 3u);
}

TEST_F(GameState, TeamBattleScenesReachTheirController) {
    for (const char* scene : {"BoxP5", "NightP5"}) {
        SCOPED_TRACE(scene);
        // The first scene ends with GameStatus "Loose", and a loss already marked blocks further
        // ones. Without the reset the second scene would never record "check 2 Loose".
        GameManager::ResetForTests();
        dusk::Log::clearLines();
        FakeBattle& b = battleScene(scene);
        gm().Objectives = 1;
        gm().TaskComplete();
        gm().TaskComplete();  // at 0: stays 0 and is still forwarded
        gm().GameLoose(2);
        gm().GameLoose(0);  // a second loss: nothing at all
        // Three of the four reports get through, each as a check followed by a finish. The
        // repeated loss is dropped silently here, whereas the story scene logs a warning for it.
        EXPECT_EQ(b.calls, (std::vector<std::string>{"check 0 ", "finish", "check 0 ", "finish",
                                                     "check 2 Loose", "finish"}));
        EXPECT_EQ(gm().Objectives, 0);
        EXPECT_TRUE(dusk::Log::lines().empty());
    }
}

TEST_F(GameState, TimerAndSwitchRequestsGoToTheTeamBattleControllerAnywhere) {
    // NightSurvival is not a team-battle scene, which shows that timer and switch requests go by
    // the kind of controller found and not by the scene's name. UpdateInventory reaches the
    // controller with nothing.
    FakeBattle& b = battleScene("NightSurvival");
    gm().PauseTimer();
    gm().ResumeTimer();
    gm().SwitchPlayer(2, true);
    gm().UpdateInventory();
    EXPECT_EQ(b.calls, (std::vector<std::string>{"pause", "resume", "switch 2 on"}));
    rt->createEmptyScene("BoxP5");
    gm().PauseTimer();  // no controller: nothing
}

TEST_F(GameState, AReportThatFindsNoControllerIsDropped) {
    rt->createEmptyScene("NightSurvival");
    // The tag is there but no controller component is, so the lookup finds an object it cannot
    // report to. The objective count is still lowered from 1 to 0 before the report is dropped
    // with a warning.
    rt->createObject("Tagged")->tag = "GameController";
    gm().Objectives = 1;
    gm().TaskComplete();
    gm().GameLoose(0);
    EXPECT_EQ(gm().Objectives, 0);
    EXPECT_TRUE(dusk::Log::containsFragment(LogLevel::Warning, "report dropped"));
}

TEST_F(GameState, TheStoryLossReachesTheMissionControllerOnce) {
    haveSave(SaveData());
    GameController1& c = load(2);
    // Added between load and start, as the second entry, so reason 1 has a text of its own. The
    // later loss with reason 0 would replace it on the panel if it were let through.
    c.States.push_back(GameOver{{}, "Spotted by the searchlight."});
    frames(1);
    gm().GameLoose(1);
    EXPECT_EQ(gm().GameStatus, "Loose");
    EXPECT_EQ(gm().GameStatusOn, 1) << "onFinish ran";
    EXPECT_EQ(text("Canvas/LevelFailed/Reason/Text"), "Spotted by the searchlight.");
    gm().GameLoose(0);
    EXPECT_EQ(logged(LogLevel::Warning, "Game loose being called multiple times !"), 1u);
    EXPECT_EQ(text("Canvas/LevelFailed/Reason/Text"), "Spotted by the searchlight.");
    EXPECT_EQ(logged(LogLevel::Info, "Levelend"), 1u);
}

TEST_F(GameState, ObjectiveReportsWhilePlayIsHaltedAreNotForwarded) {
    GameController1& c = play(2);
    advance(1.1);  // the first statement halts play
    ASSERT_EQ(gm().GameStatusOn, 1);
    // The count drops from 3 to 2 before the halt is noticed, and the report then ends as a "scene
    // error". The controller's own ObjectivesLeft stays at 3 and the first marker stays up, so the
    // two counts differ from here on.
    gm().TaskComplete();
    EXPECT_EQ(gm().Objectives, 2);
    EXPECT_EQ(logged(LogLevel::Info, "scene error"), 1u);
    EXPECT_EQ(c.ObjectivesLeft, 3) << "the controller was not told";
    EXPECT_TRUE(shown("Level2/Objectives/Marker1"));
}

// A controller kind the game state has never heard of: it receives the reports of its
// scene's role through the interface alone.
class NewModeController : public dusk::Behaviour, public LevelController {
    DUSK_BEHAVIOUR(NewModeController)
  public:
    std::vector<std::string> calls;
    void OnLevelCheck(int reason) override { calls.push_back("check " + std::to_string(reason)); }
    void onFinish() override { calls.push_back("finish"); }
    void SwitchPlayer(int, bool) override { calls.push_back("switch"); }
    void setTimerPaused(bool) override { calls.push_back("timer"); }
    void countPlayerKill() override { calls.push_back("kill"); }
    void countTeamKill(bool) override { calls.push_back("team"); }
};

TEST_F(GameState, AnyControllerOnTheTaggedObjectReceivesItsScenesReports) {
    rt->createEmptyScene("NightSurvival");
    auto* o = rt->createObject("Controller");
    o->tag = "GameController";
    auto* c = o->addComponent<NewModeController>();
    gm().Objectives = 1;
    gm().TaskComplete();
    gm().GameLoose(3);
    gm().PauseTimer();  // timer requests are for team-battle controllers only
    // In this scene an objective report brings only a check, while a loss brings a check and a
    // finish. In BoxP5 below, the objective report brings both. PauseTimer leaves no entry.
    EXPECT_EQ(c->calls, (std::vector<std::string>{"check 0", "check 3", "finish"}));

    // The handle is kept per scene: a controller of the next scene is found afresh.
    rt->createEmptyScene("BoxP5");
    auto* next = rt->createObject("Controller");
    next->tag = "GameController";
    auto* b = next->addComponent<NewModeController>();
    // The count is already 0 from the scene before and the report is forwarded all the same. It
    // has to reach the new object, not the handle kept for NightSurvival.
    gm().TaskComplete();
    EXPECT_EQ(b->calls, (std::vector<std::string>{"check 0", "finish"}));
}

}  // namespace
}  // namespace duskline
