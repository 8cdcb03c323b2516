// The result panels in the window, the way a person meets them: the gamepad through the
// device layer, and a real pointer and real keys in a window running in real time under
// Xvfb (xdotool), where the mouse is captured for play and must come free when a panel
// shows. Each battle is decided in its first frame (a scene that starts on the deciding
// score), so the panel is up within seconds. Skipped without xvfb-run or xdotool.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "tests/support/runtime_fixture.h"

namespace {

namespace fs = std::filesystem;

bool have(const char* tool) {
    return dusk::test::runCommand(std::string("command -v ") + tool).exitCode == 0;
}

class ResultPanelWindow : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!have("xvfb-run")) GTEST_SKIP() << "xvfb-run is not installed";
        lost = dusk::test::assetsWithSceneEdit(
            dir.path() / "lost", "BoxP5", "\"type\": \"GameController\",", " \"EnemyKills\": 10,");
    }
    std::string game(const std::string& args) const {
        return std::string(DUSKLINE_BINARY) + " --scene BoxP5 --assets " + lost.string() +
               " --data-dir " + (dir.path() / "data").string() + " " + args;
    }
    dusk::test::CommandResult underXvfb(const std::string& command) const {
        return dusk::test::runCommand("xvfb-run -a -s '-screen 0 1280x720x24' sh -c '" + command +
                                      "'");
    }

    dusk::test::TempDir dir{"duskline-panel-window"};
    fs::path lost;
};

TEST_F(ResultPanelWindow, TheGamepadLeavesTheDefeatPanelForTheMenu) {
    struct Case {
        const char* name;
        const char* lines;
    };
    const Case cases[] = {
        {"A, right, A",
         "3.0 pad a 1\n3.1 pad a 0\n3.3 pad dpright 1\n3.4 pad dpright 0\n"
         "3.6 pad a 1\n3.7 pad a 0\n"},
        {"B", "3.0 pad b 1\n3.1 pad b 0\n"},
        {"Start", "3.0 pad start 1\n3.1 pad start 0\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path script = dir.path() / "pad.txt";
        std::ofstream(script) << c.lines;
        fs::remove_all(dir.path() / "data");
        const auto r =
            underXvfb(game("--seconds 4.5 --screenshot " + (dir.path() / "shot.png").string() +
                           " --input " + script.string()));
        EXPECT_EQ(r.exitCode, 0) << r.output;
        EXPECT_NE(r.output.find("Result LevelFailed"), std::string::npos) << r.output;
        EXPECT_NE(r.output.find("Usage event: main_menu_started"), std::string::npos) << r.output;
    }
}

TEST_F(ResultPanelWindow, InRealTimeTheMouseComesFreeAndARealClickOrEscapeLeaves) {
    if (!have("xdotool")) GTEST_SKIP() << "xdotool is not installed";
    struct Case {
        const char* name;
        const char* act;  // xdotool's part, on the window $w
    };
    // The defeat panel's Menu button is at (790, 607) of a 1280 x 720 window.
    const Case cases[] = {
        {"a click on Menu", "xdotool mousemove --window $w 790 607 click 1"},
        {"Escape", "xdotool key --window $w Escape"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(dir.path() / "data");
        // The game runs in real time until killed; the panel is up 2 s into the battle.
        const std::string steps =
            game("--width 1280 --height 720") + " > " + (dir.path() / "log.txt").string() +
            " 2>&1 & pid=$!; " +
            "w=$(xdotool search --sync --onlyvisible --name Duskline | head -n 1); " +
            "xdotool windowfocus --sync $w; sleep 5; " + c.act +
            "; sleep 2; kill $pid; wait $pid; " + "cat " + (dir.path() / "log.txt").string();
        const auto r = underXvfb(steps);
        EXPECT_NE(r.output.find("Mouse: captured for play"), std::string::npos) << r.output;
        EXPECT_NE(r.output.find("Result LevelFailed"), std::string::npos) << r.output;
        EXPECT_NE(r.output.find("Mouse: free"), std::string::npos) << r.output;
        EXPECT_NE(r.output.find("Usage event: main_menu_started"), std::string::npos) << r.output;
    }
}

}  // namespace
