// The two objective-controller variants in their drill scenes: the objective road without
// pauses, the last level's own panel, the progress counter each raises, no coins, the ad at
// each pause of GameController2, and the checks of their level initialisation.
#include <gtest/gtest.h>

#include <limits>

#include "engine/ui/control_group.h"
#include "game/level/game_controller_variants.h"
#include "tests/game/level/story_fixture.h"

namespace duskline {
namespace {

// Plays two drill scenes, mostly by looping one test body over both rows of a table. A row gives
// the scene, its highest playable level and the two results that differ: whether a win or a pause
// asks for an interstitial, and whether a win raises Level3 instead of Level2. Each pass of a loop
// resets the game manager, sets the save record, opens the scene and runs one frame before it
// plays, because the controller starts on that frame. Panels, save record, time scale and recorded
// service calls then show the outcome.
struct Variant {
    const char* scene;
    int playable;
    bool ads;
    bool raisesLevel3;
};
// The order matters: the initialisation test picks row 0 and the reward test row 1 by index, while
// the loops run both.
const Variant kVariants[] = {
    {"TrainingGround", 15, true, false},
    {"FiringRange", 6, false, true},
};

class Variants : public test::StoryTest {
  protected:
    // Loads the drill scene for `level`; the controller starts with the next frame.
    ObjectiveControllerVariant& open(const Variant& v, int level) {
        // The level is chosen before the load, so it is in place by the time the controller
        // starts.
        gm().CurrentLevel = level;
        EXPECT_TRUE(rt->loadSceneNow(v.scene));
        // controller() finds any GameController1; the cast gives null for one that is not a
        // variant, and the throw then fails the test instead of letting a null be dereferenced.
        auto* c = dynamic_cast<ObjectiveControllerVariant*>(&controller());
        if (!c) throw std::runtime_error("no variant controller in the scene");
        return *c;
    }
    // Both numbers count from 1: marker(2, 1) is "Level2/Objectives/Marker1".
    std::string marker(int level, int j) {
        return "Level" + std::to_string(level) + "/Objectives/Marker" + std::to_string(j);
    }
};

TEST_F(Variants, ThreeObjectivesRunWithoutPausesToTheWin) {
    for (const Variant& v : kVariants) {
        SCOPED_TRACE(v.scene);
        GameManager::ResetForTests();
        haveSave(SaveData(1, 2, 2, 500));
        ObjectiveControllerVariant& c = open(v, 2);
        EXPECT_EQ(c.PlayableLevels, v.playable);
        frames(1);
        EXPECT_TRUE(shown(marker(2, 1)));
        EXPECT_EQ(text("Canvas/HUD/Instruction"), "Drill 2: reach marker 1");
        // The marker and the instruction change inside TaskComplete itself, as no frame runs
        // before they are checked. With j = 2, marker 1 goes and marker 2 comes.
        for (int j = 2; j <= 3; ++j) {
            gm().TaskComplete();
            EXPECT_FALSE(shown(marker(2, j - 1)));
            EXPECT_TRUE(shown(marker(2, j)));
            EXPECT_EQ(text("Canvas/HUD/Instruction"), "Drill 2: reach marker " + std::to_string(j));
            // Longer than the 1.1 seconds confirmStatement() waits for a statement, so one that
            // was on its way would be showing by now.
            advance(1.2);
            EXPECT_FALSE(shown("Canvas/MissionStatement"));
            EXPECT_EQ(rt->time().timeScale, 1.0f);
            EXPECT_EQ(gm().GameStatusOn, 0);
        }
        gm().TaskComplete();
        EXPECT_FALSE(shown(marker(2, 3)));
        // The record changes at once, before the win panel appears. From 2 and 2, TrainingGround
        // ends at Level2 = 3 and FiringRange at Level3 = 3; the other counter stays at 2.
        EXPECT_EQ(save().Level2, v.raisesLevel3 ? 2 : 3);
        EXPECT_EQ(save().Level3, v.raisesLevel3 ? 3 : 2);
        EXPECT_EQ(save().Coins, 500);
        advance(1.6);
        EXPECT_TRUE(shown("Canvas/LevelComplete"));
        EXPECT_FALSE(shown("Canvas/FinalComplete"));
        EXPECT_EQ(gm().GameStatusOn, 0);
        // The win unfolds in steps: the panel is up after 1.6 seconds, and by 3.7 in all time has
        // stopped and the interstitial, if the variant has one, has been asked for.
        advance(2.1);
        EXPECT_EQ(rt->time().timeScale, 0.0f);
        EXPECT_EQ(interstitials(), v.ads ? 1 : 0);
        EXPECT_TRUE(events().empty());
        // The request recorded for the first scene would otherwise still count in the second,
        // which expects none.
        services.clearCalls();
    }
}

TEST_F(Variants, TheLastLevelShowsTheFinalPanel) {
    for (const Variant& v : kVariants) {
        SCOPED_TRACE(v.scene);
        GameManager::ResetForTests();
        haveSave(SaveData(1, 1, 1, 0));
        // The playable count doubles as the number of the last level, 15 or 6, since levels count
        // from 1.
        open(v, v.playable);
        frames(1);
        for (int j = 0; j < 3; ++j) gm().TaskComplete();
        advance(1.6);
        EXPECT_TRUE(shown("Canvas/FinalComplete"));
        EXPECT_FALSE(shown("Canvas/LevelComplete"));
    }
}

TEST_F(Variants, ALossPaysNothingAndShowsTheFailurePanel) {
    for (const Variant& v : kVariants) {
        SCOPED_TRACE(v.scene);
        GameManager::ResetForTests();
        haveSave(SaveData(1, 1, 1, 250));
        ObjectiveControllerVariant& c = open(v, 1);
        frames(1);
        // Kills are set so that a payment for them would show as a change from 250 coins.
        c.Mykills = 4;
        gm().GameLoose(0);
        EXPECT_EQ(save().Coins, 250);
        EXPECT_EQ(gm().GameStatusOn, 0);  // play is never marked halted
        advance(1.1);
        EXPECT_TRUE(shown("Canvas/LevelFailed"));
        EXPECT_TRUE(shown("Canvas/LevelFailed/Reason"));
        EXPECT_EQ(save().Level2, 1);
        EXPECT_EQ(save().Level3, 1);
    }
}

TEST_F(Variants, PausingAsksForAnAdEachTimeOnlyWithTheSecond) {
    for (const Variant& v : kVariants) {
        SCOPED_TRACE(v.scene);
        GameManager::ResetForTests();
        haveSave(SaveData());
        open(v, 1);
        frames(1);
        // Drops whatever was recorded while the scene opened, so that the count below covers the
        // three pauses alone.
        services.clearCalls();
        for (int i = 0; i < 3; ++i) {
            click("Canvas/HUD/Pause");
            EXPECT_EQ(rt->time().timeScale, 0.0f);
            EXPECT_EQ(gm().GameStatusOn, 0);
            click("Canvas/PauseMenu/Resume");
            EXPECT_EQ(rt->time().timeScale, 1.0f);
        }
        EXPECT_EQ(interstitials(), v.ads ? 3 : 0);
    }
}

TEST_F(Variants, InitialisationHidesPanelsSwitchesControlsAndChecksTheLevel) {
    haveSave(SaveData());
    ObjectiveControllerVariant& c = open(kVariants[0], 1);
    // These three changes fall between the load and the first frame. The controller has not
    // started yet, so its initialisation meets an open menu, a second player switched on and an
    // instruction left blank.
    at("Canvas/PauseMenu")->setActive(true);
    at("Players/Second")->setActive(true);
    c.Levels[0].Objectives[1].Instruction.clear();
    frames(1);
    EXPECT_FALSE(shown("Canvas/PauseMenu"));
    EXPECT_TRUE(shown("Players/First"));
    EXPECT_FALSE(shown("Players/Second"));
    auto* first = at("Canvas/Controls/FirstControls")->getComponent<dusk::ControlGroup>();
    auto* second = at("Canvas/Controls/SecondControls")->getComponent<dusk::ControlGroup>();
    EXPECT_EQ(first->alpha(), 1.0f);
    EXPECT_TRUE(first->interactable);
    EXPECT_EQ(second->alpha(), 0.0f);
    EXPECT_FALSE(second->blocksRaycasts);
    EXPECT_EQ(at("Props/Crate")->position(), at("Level1/CrateSpot")->position());
    // The log counts from 1 where the arrays count from 0: Levels[0].Objectives[1] is reported as
    // Level 1, Objective 2.
    EXPECT_EQ(logged(dusk::LogLevel::Warning,
                     "Please write insctruction for Level->1 Objective->2 in the inspector !"),
              1u);
    // The empty instruction is still shown when its objective comes.
    gm().TaskComplete();
    EXPECT_EQ(text("Canvas/HUD/Instruction"), "");
}

TEST_F(Variants, RewardsAreOnlyNamedInTheLog) {
    haveSave(SaveData(1, 1, 1, 40));
    open(kVariants[1], 1);
    frames(1);
    for (int j = 0; j < 3; ++j) gm().TaskComplete();
    // Rewards are numbered from 0 here. The first names 100 coins, yet the record keeps its 40.
    EXPECT_EQ(logged(dusk::LogLevel::Info, "Reward # 0-> 100 Coins"), 1u);
    EXPECT_EQ(logged(dusk::LogLevel::Info, "Reward # 1-> 2 Other"), 1u);
    EXPECT_EQ(save().Coins, 40);
}

// A progress counter and a chosen level at the 32-bit limit (a digest-valid save can hold
// them): a win keeps the counter there and "next level" does not step past it.
TEST_F(Variants, CountersAtTheLimitNeitherWrapNorStepOn) {
    constexpr int kMax = std::numeric_limits<std::int32_t>::max();
    for (const Variant& v : kVariants) {
        SCOPED_TRACE(v.scene);
        GameManager::ResetForTests();
        haveSave(SaveData(1, kMax, kMax, kMax));
        // The chosen level lies far beyond the 15 or 6 playable ones, and one more than kMax does
        // not fit a 32-bit int.
        ObjectiveControllerVariant& c = open(v, kMax);
        frames(1);
        gm().TaskComplete();
        // Outlasts the whole win sequence, 3.7 seconds in the first test, so late writes to the
        // record are covered too.
        advance(4.0);
        EXPECT_EQ(save().Level2, kMax);
        EXPECT_EQ(save().Level3, kMax);
        EXPECT_EQ(save().Coins, kMax);
        c.NextLevel();
        EXPECT_EQ(gm().CurrentLevel, kMax);
        services.clearCalls();
    }
}

}  // namespace
}  // namespace duskline
