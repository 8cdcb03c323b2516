// Mistakes a level designer can make in the story scene: each is logged once with its fixed
// text and the level goes on with what is valid.
#include <gtest/gtest.h>

#include <functional>

#include "tests/game/level/story_fixture.h"

namespace duskline {
namespace {

using dusk::LogLevel;

class DesignerErrors : public test::StoryTest {};

// Each row of the table breaks one setting of the story scene, then checks that its fixed text is
// logged exactly once and that the level still reaches its normal next screen. That is the mission
// statement for faults met at level start, or a result panel for faults met at the level's end.
TEST_F(DesignerErrors, AreLoggedOnceAndTheLevelGoesOn) {
    struct Case {
        const char* what;
        LogLevel level;
        std::string message;
        std::function<void(GameController1&, GameManager&)> before;  // after load, before start
        std::function<void(GameController1&, GameManager&)> action;  // once started
        bool statementFollows;  // else the level ends and its result panel appears
    };
    auto none = [](GameController1&, GameManager&) {};
    auto win = [](GameController1&, GameManager& g) { g.TaskComplete(); };
    const Case cases[] = {
        {"chosen character beyond the list", LogLevel::Error,
         "Player->3 has not been assigned in the inspector !",
         [](GameController1&, GameManager& g) { g.CurrentPlayer = 3; }, none, true},
        {"chosen character below the list", LogLevel::Error,
         "Player->0 has not been assigned in the inspector !",
         [](GameController1&, GameManager& g) {
             // A chosen number of 0 is reported only together with a menu choice, which
             // SessionStatus 1 stands for. With SessionStatus 0 the level's own character is
             // placed and 0 passes unreported. The 3 in the row above is reported even without
             // this.
             g.SessionStatus = 1;
             g.CurrentPlayer = 0;
         },
         none, true},
        {"primary index outside the list", LogLevel::Error,
         "Player at Index->7 has not been assigned in the inspector !",
         [](GameController1& c, GameManager&) { c.Levels[0].PrimaryPlayer.PlayerIndex = 7; }, none,
         true},
        {"secondary equal to the primary", LogLevel::Error,
         "Secondary player at Index->0 already specified as primary !",
         [](GameController1& c, GameManager&) {
             c.Levels[0].EnableSecondarySpawns = true;
             // Copying the primary spawn gives the secondary the same index, 0 on level 1, which
             // is the number the expected message carries. The list is read only with secondary
             // spawns enabled, so both fields are set.
             c.Levels[0].SecondaryPlayers = {c.Levels[0].PrimaryPlayer};
         },
         none, true},
        {"secondary outside the list", LogLevel::Error,
         "Player at Index->-1 has not been assigned in the inspector !",
         [](GameController1& c, GameManager&) {
             c.Levels[0].EnableSecondarySpawns = true;
             c.Levels[0].SecondaryPlayers = {PlayerSpawn{-1, c.Levels[0].PrimaryPlayer.SpawnPoint}};
         },
         none, true},
        {"secondary spawns without secondaries", LogLevel::Warning,
         "You have not specified any secondary players for Level->1",
         [](GameController1& c, GameManager&) { c.Levels[0].EnableSecondarySpawns = true; }, none,
         true},
        {"switch to a character that is not there", LogLevel::Error,
         "Player at index-> 9 does not exist !", none,
         [](GameController1& c, GameManager&) { c.SwitchPlayer(9, true); }, true},
        {"level without objectives", LogLevel::Warning,
         "No Objectives have been defined in the inspector !",
         [](GameController1& c, GameManager&) { c.Levels[0].Objectives.clear(); },
         [](GameController1&, GameManager& g) { g.TaskComplete(); }, false},
        {"loss reason that is not there", LogLevel::Error,
         "Game over reason for index 0 does not exist !",
         [](GameController1& c, GameManager&) { c.States.clear(); },
         [](GameController1&, GameManager& g) { g.GameLoose(0); }, false},
        {"no reward windows", LogLevel::Error, "No rewards have been defined in the inspector !",
         [](GameController1& c, GameManager&) { c.Levels[0].RewardLevels.clear(); }, win, false},
        {"a window without rewards", LogLevel::Error,
         "No rewards have been defined in the inspector !",
         [](GameController1& c, GameManager&) { c.Levels[0].RewardLevels[0].RewardInfo.clear(); },
         win, false},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        GameManager::ResetForTests();
        // The last two rows expect the same text at the same level. Lines left over from the first
        // would make the second count 2 instead of 1.
        dusk::Log::clearLines();
        haveSave(SaveData());
        GameController1& c = load(1);
        k.before(c, gm());
        // The level start runs in this frame, so whatever the before step changed has to be in
        // place by now.
        frames(1);
        // The level's end comes in play, at its last objective.
        if (!k.statementFollows && !c.Levels[0].Objectives.empty()) reachLastObjective();
        k.action(c, gm());
        // Four seconds cover the slowest outcome: the statement comes after about one second, the
        // failure panel after two and the win panel after three.
        advance(4.0);
        EXPECT_EQ(logged(k.level, k.message), 1u);
        // Only a loss sets GameStatus to "Loose"; a win leaves it empty. The row without loss
        // reasons therefore looks for LevelFailed, and the rows that end through TaskComplete look
        // for LevelComplete.
        if (k.statementFollows) {
            EXPECT_TRUE(shown("Canvas/MissionStatement"));
        } else {
            EXPECT_TRUE(
                shown(gm().GameStatus == "Loose" ? "Canvas/LevelFailed" : "Canvas/LevelComplete"));
        }
    }
}

TEST_F(DesignerErrors, ARefusedPrimaryLeavesNoCharacterPlaced) {
    // SessionStatus 1 with the default CurrentPlayer of 1 is a valid menu choice, yet it does not
    // rescue the level: the refused primary index stops the placing altogether. PlayerIndex counts
    // from 0, so 2 is the first index past Ranger and Scout, while CurrentPlayer counts from 1.
    gm().SessionStatus = 1;
    GameController1& c = load(1);
    c.Levels[0].PrimaryPlayer.PlayerIndex = 2;
    frames(1);
    EXPECT_EQ(
        logged(LogLevel::Error, "Player at Index->2 has not been assigned in the inspector !"), 1u);
    EXPECT_FALSE(c.PlayerMain);
    EXPECT_FALSE(shown("Players/Ranger"));
    EXPECT_FALSE(shown("Players/Scout"));
}

TEST_F(DesignerErrors, AnObjectiveWithoutMarkerStillBriefs) {
    GameController1& c = load(1);
    // Without a finish point no marker can be shown, but the briefing must not depend on it: the
    // statement still appears after its one-second delay, and confirming it still writes the
    // instruction to the HUD.
    c.Levels[0].Objectives[0].FinishPoint = nullptr;
    frames(1);
    EXPECT_FALSE(shown("Level1/Objectives/Marker1"));
    advance(1.1);
    click("Canvas/MissionStatement/Confirm");
    EXPECT_EQ(text("Canvas/HUD/Instruction"), c.Levels[0].Objectives[0].Instruction);
}

TEST_F(DesignerErrors, ALevelNumberBeyondTheSceneRunsAnEmptyLevel) {
    haveSave(SaveData());
    GameController1& c = play(9);
    // Level objects that are not the chosen one go at the end of the start frame, so the lookups
    // below need this frame to have passed. Number 9 matches none of the five, so all of them are
    // removed.
    frames(1);
    EXPECT_TRUE(
        dusk::Log::contains(LogLevel::Error, "Level->9 has not been assigned in the inspector !"));
    for (int n = 1; n <= 5; ++n) EXPECT_FALSE(at("Level" + std::to_string(n)));
    EXPECT_EQ(gm().Objectives, 0);
    EXPECT_FALSE(c.isTimerEnabled);
}

TEST_F(DesignerErrors, ConfirmingMoreOftenThanThereAreStatementsIsHarmless) {
    haveSave(SaveData());
    GameController1& c = play(1);
    confirmStatement();
    // The confirmation above showed the first instruction, so this call shows the second and
    // brings FinishCount to 2. The next call finds nothing left: it logs a warning and leaves the
    // count at 2 rather than indexing past the objectives.
    c.ShowInstruction();
    c.ShowInstruction();  // only two objectives
    EXPECT_EQ(c.FinishCount, 2);
    EXPECT_TRUE(dusk::Log::containsFragment(LogLevel::Warning, "has been shown already"));
    gm().TaskComplete();
    gm().TaskComplete();
    advance(4.0);
    EXPECT_TRUE(shown("Canvas/LevelComplete"));
}

}  // namespace
}  // namespace duskline
