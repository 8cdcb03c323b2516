// Every result panel as a player leaves it, headless and by input only: a battle lost and
// won in both battle scenes, a story night lost and won, and a drill lost in each drill
// scene, each left for the main menu by a click, by the keys (Enter and the arrows) and by
// the back key.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/core/files.h"
#include "tests/support/runtime_fixture.h"

namespace {

namespace fs = std::filesystem;

std::string readAll(const fs::path& p) {
    std::ifstream in(p);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The shipped battle scene with its controller starting on `score`: decided in the first
// frame.
fs::path battleDecidedAtOnce(const fs::path& root, const std::string& scene,
                             const std::string& score) {
    return dusk::test::assetsWithSceneEdit(
        root / (scene + "-" + score.substr(1, score.find('"', 1) - 1)), scene,
        "\"type\": \"GameController\",", " " + score + ",");
}

class ResultPanels : public ::testing::Test {
  protected:
    dusk::test::TempDir dir{"duskline-panels"};

    dusk::test::CommandResult run(const std::string& args, const std::string& data) {
        fs::remove_all(dir.path() / data);
        return dusk::test::runCommand(std::string(DUSKLINE_BINARY) + " --headless --seed 1 " +
                                      args + " --data-dir " + (dir.path() / data).string());
    }
    fs::path script(const std::string& name, const std::string& text) {
        const fs::path p = dir.path() / name;
        EXPECT_FALSE(dusk::writeFileAtomic(p, text));
        return p;
    }
};

// The three ways off a panel, from `t` seconds on. `keys` are the interface's named
// buttons the arrows and Enter press, in order: the first press shows the focus.
struct Way {
    const char* name;
    std::string lines;
};

std::string press(double t, const std::string& button) {
    return std::to_string(t) + " press " + button + "\n" + std::to_string(t + 0.1) + " release " +
           button + "\n";
}

std::string keyLines(double t, const std::vector<std::string>& keys) {
    std::string out;
    for (const std::string& k : keys) out += press(t += 0.3, k);
    return out;
}

struct Panel {
    const char* name;
    std::string start;  // the arguments that bring the panel up
    double shownBy;     // seconds of play after which its buttons are up
    std::string menuButton;
    std::vector<std::string> keysToMenu;
};

TEST_F(ResultPanels, EveryPanelLeavesForTheMenuByClickKeysAndBack) {
    const fs::path lostBox = battleDecidedAtOnce(dir.path(), "BoxP5", "\"EnemyKills\": 10");
    const fs::path wonBox = battleDecidedAtOnce(dir.path(), "BoxP5", "\"Playerkills\": 10");
    const fs::path lostNight = battleDecidedAtOnce(dir.path(), "NightP5", "\"EnemyKills\": 10");
    const fs::path wonNight = battleDecidedAtOnce(dir.path(), "NightP5", "\"Playerkills\": 10");
    const std::vector<std::string> secondButton{"UiSubmit", "UiRight", "UiSubmit"};
    const std::vector<std::string> firstButton{"UiSubmit", "UiSubmit"};
    const Panel panels[] = {
        {"battle lost", "--scene BoxP5 --assets " + lostBox.string(), 4, "Canvas/LevelFailed/Menu",
         secondButton},
        {"battle won", "--scene BoxP5 --assets " + wonBox.string(), 9, "Canvas/MenuButtons/Menu",
         firstButton},
        {"night battle lost", "--scene NightP5 --assets " + lostNight.string(), 4,
         "Canvas/LevelFailed/Menu", secondButton},
        {"night battle won", "--scene NightP5 --assets " + wonNight.string(), 9,
         "Canvas/MenuButtons/Menu", firstButton},
        // Idle at night, the player does not live long.
        {"story night lost", "--scene NightSurvival", 110, "Canvas/LevelFailed/Content/Menu",
         secondButton},
        {"drill lost (time)", "--scene TrainingGround", 128, "Canvas/LevelFailed/Menu",
         secondButton},
        {"drill lost (time), firing range", "--scene FiringRange", 128, "Canvas/LevelFailed/Menu",
         secondButton},
    };
    for (const Panel& p : panels) {
        const Way ways[] = {
            {"click", std::to_string(p.shownBy) + " click " + p.menuButton + "\n"},
            {"keys", keyLines(p.shownBy, p.keysToMenu)},
            {"back", std::to_string(p.shownBy) + " back\n"},
        };
        for (const Way& w : ways) {
            SCOPED_TRACE(std::string(p.name) + ", by " + w.name);
            const fs::path s = script("leave.txt", w.lines);
            const auto r = run(
                p.start + " --seconds " + std::to_string(p.shownBy + 3) + " --input " + s.string(),
                "data");
            EXPECT_EQ(r.exitCode, 0) << r.output;
            EXPECT_NE(r.output.find("Usage event: main_menu_started"), std::string::npos)
                << r.output;
            EXPECT_NE(r.output.find("(MainMenu at the end)"), std::string::npos) << r.output;
        }
    }
}

// A story night won as a person plays it (the autoplayer's recording, replayed), then
// left by the back key; the win is kept.
TEST_F(ResultPanels, AWonNightLeavesByTheBackKeyWithTheWinKept) {
    const fs::path recording = dir.path() / "won.txt";
    auto played = run("--autoplay story:1 --record " + recording.string(), "autoplay");
    ASSERT_EQ(played.exitCode, 0) << played.output;
    // The autoplayer leaves by the Menu button: put the back key in its place.
    std::string lines = readAll(recording);
    const auto last = lines.rfind(" click Canvas/LevelComplete/Content/Menu");
    ASSERT_NE(last, std::string::npos) << lines.substr(lines.size() > 400 ? lines.size() - 400 : 0);
    const auto lineStart = lines.rfind('\n', last) + 1;
    const double at = std::stod(lines.substr(lineStart, last - lineStart));
    lines = lines.substr(0, lineStart) + std::to_string(at) + " back\n";
    const fs::path s = script("won-back.txt", lines);
    const auto r =
        run("--scene SplashScreen --seconds " + std::to_string(at + 2) + " --input " + s.string(),
            "replay");
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_NE(r.output.find("story_mode_level_1_completed"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("(MainMenu at the end)"), std::string::npos) << r.output;
}

}  // namespace
