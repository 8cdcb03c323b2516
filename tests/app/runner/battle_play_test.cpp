// Team battles as a person plays them headless: the battle fights itself to a decision with
// the result panel in the log, and the pause menu answers its buttons and leaves for the menu.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "engine/core/files.h"
#include "engine/core/sha256.h"
#include "tests/support/runtime_fixture.h"

namespace {

namespace fs = std::filesystem;

// Goes through a shell command, so the arguments are one string that is split on spaces, and a
// path put into it must hold none.
std::string runGame(const std::string& args, int* exitCode) {
    dusk::test::CommandResult r = dusk::test::runCommand(std::string(DUSKLINE_BINARY) + " " + args);
    *exitCode = r.exitCode;
    // The move is spelled out because a member of a local object is not moved on return by itself;
    // without it the whole log would be copied.
    return std::move(r.output);
}

class BattlePlay : public ::testing::Test {
  protected:
    dusk::test::TempDir dir{"duskline-battle"};
    // A reference into `dir`, so it has to stay declared after it: members are built in the order
    // of their declaration.
    const fs::path& data = dir.path();
};

TEST_F(BattlePlay, BothBattleScenesFightToADecisionWithTheResultPanelInTheLog) {
    for (const char* scene : {"BoxP5", "NightP5"}) {
        SCOPED_TRACE(scene);
        int code = -1;
        // The fixed seed makes a failure repeatable, and 600 seconds is the limit within which the
        // battle must be decided.
        const std::string out = runGame(std::string("--headless --scene ") + scene +
                                            " --seconds 600 --seed 4 --data-dir " + data.string(),
                                        &code);
        EXPECT_EQ(code, 0) << out;
        EXPECT_NE(out.find("Battle decided after"), std::string::npos) << out;
        // Either side may win; the test asks only that one of the two panels was logged.
        const bool panel = out.find("Result LevelComplete:") != std::string::npos ||
                           out.find("Result LevelFailed:") != std::string::npos;
        EXPECT_TRUE(panel) << out;
        EXPECT_NE(out.find("Usage event: pvp_mode_10_"), std::string::npos) << out;
        EXPECT_NE(out.find("show full-screen ad at placement 3"), std::string::npos) << out;
    }
}

// A forged save whose digest is right but whose rank is the largest number: the battle is
// fought and decided as at a high rank, with a result panel.
TEST_F(BattlePlay, AForgedTopRankPlaysANormalBattle) {
    // The digest covers the text with its hash field left empty, so the same lambda is used twice:
    // first with "" to get the text to hash, then with the digest to get the file.
    auto canonical = [](const std::string& hash) {
        return "{\n    \"Level1\": 2147483647,\n    \"Level2\": 1,\n    \"Level3\": 1,\n"
               "    \"Coins\": 0,\n    \"hashOfSaveData\": \"" +
               hash + "\"\n}";
    };
    ASSERT_FALSE(
        dusk::writeFileAtomic(data / "SavedGame.json", canonical(dusk::sha256Hex(canonical("")))));
    int code = -1;
    const std::string out = runGame(
        "--headless --scene BoxP5 --seconds 600 --seed 4 --data-dir " + data.string(), &code);
    EXPECT_EQ(code, 0) << out;
    // A refused digest would log this message and reset the save, and the battle would then not be
    // fought at the forged rank.
    EXPECT_EQ(out.find("modification detected"), std::string::npos) << out;
    // The rank must reach the log as the full 2147483647, the largest signed 32-bit value, neither
    // clamped nor wrapped.
    EXPECT_NE(out.find(" Current level 2147483647"), std::string::npos) << out;
    EXPECT_NE(out.find("Battle decided after"), std::string::npos) << out;
    const bool panel = out.find("Result LevelComplete:") != std::string::npos ||
                       out.find("Result LevelFailed:") != std::string::npos;
    EXPECT_TRUE(panel) << out;
}

TEST_F(BattlePlay, ThePauseMenuButtonsAnswerAndItsMenuButtonLeaves) {
    const fs::path script = data / "pause.txt";
    // Pausing a second time at 4.0 shows that Resume gave the HUD back. The menu click at 5.0
    // leaves one second of the six for the main menu to load.
    ASSERT_FALSE(dusk::writeFileAtomic(script,
                                       "1.0 click Canvas/HUD/Pause\n"
                                       "3.0 click Canvas/PauseMenu/Resume\n"
                                       "4.0 click Canvas/HUD/Pause\n"
                                       "5.0 click Canvas/PauseMenu/Menu\n"));
    int code = -1;
    const std::string out = runGame("--headless --scene BoxP5 --seconds 6 --seed 2 --input " +
                                        script.string() + " --data-dir " + data.string(),
                                    &code);
    EXPECT_EQ(code, 0) << out;
    EXPECT_EQ(out.find("no button at"), std::string::npos) << out;
    // An undecided battle proves that the pause menu's button caused the exit, not a result panel.
    EXPECT_EQ(out.find("Battle decided"), std::string::npos) << out;
    EXPECT_NE(out.find("(MainMenu at the end)"), std::string::npos) << out;
}

}  // namespace
