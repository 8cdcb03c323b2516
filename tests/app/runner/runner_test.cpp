// The `duskline` program as a user runs it: headless runs of every scene, the scene check on
// good and broken asset folders, and wrong command lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <string>

#include "engine/core/files.h"
#include "tests/support/runtime_fixture.h"

namespace {

namespace fs = std::filesystem;

using RunResult = dusk::test::CommandResult;

// The string is read by a shell, so a case can pass an empty value as '' and the exit code is that
// of the program.
RunResult run(const std::string& args) {
    return dusk::test::runCommand(std::string(DUSKLINE_BINARY) + " " + args);
}

class Runner : public ::testing::Test {
  protected:
    dusk::test::TempDir dir{"duskline-runner"};
    // Refers into `dir` and must stay below it. The fixture is built anew for each test, so no
    // test sees another's files.
    const fs::path& data = dir.path();
};

TEST_F(Runner, EverySceneRunsHeadlessFor120Frames) {
    // The runs share one data folder, so a later scene starts with whatever the earlier ones left
    // there.
    for (const auto& scene : dusk::test::gameSceneList()) {
        RunResult r =
            run("--headless --scene " + scene + " --frames 120 --data-dir " + data.string());
        EXPECT_EQ(r.exitCode, 0) << scene << "\n" << r.output;
        EXPECT_NE(r.output.find("[info] Ran 120 frames of " + scene), std::string::npos)
            << r.output;
        // Exit code zero alone is not enough: a scene that logs an error and still plays on fails
        // here.
        EXPECT_EQ(r.output.find("[error]"), std::string::npos) << scene << "\n" << r.output;
        // A level that walks soldiers starts on its baked mesh, not by building one.
        if (r.output.find("Navigation mesh of " + scene) != std::string::npos) {
            // Checked only for scenes whose log mentions a navigation mesh; the others have
            // nothing to bake.
            EXPECT_NE(r.output.find("cover spots from its baked file"), std::string::npos)
                << scene << ": the baked navigation mesh is missing or stale; run "
                << "tools/bake_navmesh and commit assets/navmesh\n"
                << r.output;
        }
    }
}

TEST_F(Runner, SceneCheckPassesOnTheShippedAssetsAndNamesProblemsInACopy) {
    // The untouched assets come first as a baseline, so the failures further down can only come
    // from the edits made to the copy.
    RunResult good = run("--check-scenes");
    EXPECT_EQ(good.exitCode, 0) << good.output;

    fs::path copy = data / "assets";
    // The whole folder is copied because the edits below overwrite and delete files, which must
    // not happen to the shipped assets.
    fs::copy(DUSKLINE_ASSETS_DIR, copy, fs::copy_options::recursive);
    // The font size is a word where a number belongs. The title sits under Canvas, so the report
    // has to give the path Canvas/Title along with the field.
    ASSERT_FALSE(
        dusk::writeFileAtomic(copy / "scenes" / "MainMenu.json",
                              R"({"objects": [{"name": "Canvas", "children": [{"name": "Title",
             "components": [{"type": "Text", "fontSize": "big"}]}]}]})"));
    // A scene file that is absent altogether has to be reported by name too.
    fs::remove(copy / "scenes" / "BoxP5.json");
    // Skinned assets: a broken mesh and clip, named by file and field even when no scene uses
    // them, and a figure whose hierarchy lacks a bone its mesh names.
    const fs::path skin = fs::path(__FILE__).parent_path().parent_path().parent_path() / "data" /
                          "skin" / "models" / "bar.skin.json";
    fs::create_directories(copy / "models");
    fs::create_directories(copy / "animations");
    // The source path climbs from this test's own file to the tests folder and down into its data.
    // The new name matters: the probe prefab below refers to the mesh as "checkbar", the file name
    // without its ending.
    fs::copy_file(skin, copy / "models" / "checkbar.skin.json");
    // Arm is the second bone, index 1, and its parent Leg is not in the list, hence
    // "bones[1].parent" in the expected message.
    ASSERT_FALSE(dusk::writeFileAtomic(copy / "models" / "bent.skin.json",
                                       R"({"format": 1, "bones": [{"name": "Root", "parent": ""},
             {"name": "Arm", "parent": "Leg"}]})"));
    // The third time, 0.2, is less than the 0.5 before it, so the report must point at index 2 of
    // the first track.
    ASSERT_FALSE(dusk::writeFileAtomic(copy / "animations" / "limp.anim.json",
                                       R"({"format": 1, "length": 1, "tracks": [{"bone": "Arm",
             "times": [0, 0.5, 0.2], "rotations": [[0,0,0,1],[0,0,0,1],[0,0,0,1]]}]})"));
    // The hierarchy offers Root and Lower but no Upper, so exactly one bone of the mesh is
    // missing.
    ASSERT_FALSE(dusk::writeFileAtomic(copy / "prefabs" / "SkinProbe.json",
                                       R"({"name": "SkinProbe", "components": [
             {"type": "SkinnedMeshRenderer", "mesh": "checkbar"}],
             "children": [{"name": "Root", "children": [{"name": "Lower"}]}]})"));
    RunResult bad = run("--check-scenes --assets " + copy.string());
    // Broken assets give exit code 1, while a wrong command line gives 2. All the problems are
    // expected from this single run, so the check must carry on after the first one it finds.
    EXPECT_EQ(bad.exitCode, 1) << bad.output;
    EXPECT_NE(bad.output.find("MainMenu.json"), std::string::npos) << bad.output;
    EXPECT_NE(bad.output.find("Canvas/Title"), std::string::npos) << bad.output;
    EXPECT_NE(bad.output.find("fontSize"), std::string::npos) << bad.output;
    EXPECT_NE(bad.output.find("BoxP5.json"), std::string::npos) << bad.output;
    EXPECT_NE(bad.output.find("bent.skin.json: bones[1].parent: unknown bone \"Leg\""),
              std::string::npos)
        << bad.output;
    EXPECT_NE(bad.output.find("limp.anim.json: tracks[0].times[2]: times must increase"),
              std::string::npos)
        << bad.output;
    EXPECT_NE(bad.output.find("SkinProbe.json: object SkinProbe: field SkinnedMeshRenderer.mesh: "
                              "skinned mesh \"checkbar\" names 1 bone(s) not found below this "
                              "object: \"Upper\""),
              std::string::npos)
        << bad.output;

    // A normal run on the broken copy reports the same file and fails, without a crash.
    RunResult play = run("--headless --scene MainMenu --frames 5 --assets " + copy.string() +
                         " --data-dir " + data.string());
    EXPECT_EQ(play.exitCode, 1) << play.output;
    EXPECT_NE(play.output.find("[error] Scene load failed"), std::string::npos) << play.output;
}

TEST_F(Runner, WrongCommandLinesAreClearErrorsWithExitTwo) {
    fs::path script = data / "moves.txt";
    ASSERT_FALSE(dusk::writeFileAtomic(script, "0.5 press Fire1\n1.0 jump high\n"));
    struct Case {
        std::string args;
        std::string says;
    } cases[] = {
        {"--bogus", "--bogus"},
        {"--headless --frames x", "--frames"},
        {"--headless --frames 3 --seconds 2", "--frames"},
        {"--headless --scene Nowhere", "unknown scene \"Nowhere\""},
        {"--headless --dt 0", "--dt"},
        {"--headless --input " + script.string(), "moves.txt:2"},
        {"--headless --assets /no/such/folder", "--assets"},
        // Numbers that are no numbers, or wrap round, would run nothing or run wild.
        {"--headless --seconds nan", "--seconds: Value nan is not a finite number"},
        {"--headless --dt nan", "--dt: Value nan is not a finite number"},
        {"--headless --seed -1", "--seed: Value -1 must not be negative"},
        {"--bench-frames 0", "--bench-frames: Value 0 not in range 1 to 1000000000"},
        {"--headless --autoplay story:9", "story level '9' is not one of 1 to 5"},
        {"--headless --autoplay battle:15", "battle size '15' is not one of 10, 20 or 40"},
        {"--headless --record out.txt", "--record requires --autoplay"},
        {"--headless --guns 2,7", "--guns: Value 7 not in range 0 to 6"},
        {"--headless --guns 2", "--guns"},
        {"--headless --pixel-lights 9", "--pixel-lights: Value 9 not in range 0 to 8"},
        {"--bake-navmesh --scene BoxP5", "--bake-navmesh requires --headless"},
        // Empty values name nothing, and a seed beyond 64 bits is not cut to the largest.
        {"--headless --data-dir ''", "--data-dir: an empty value names nothing"},
        {"--headless --scene ''", "--scene: an empty value names nothing"},
        {"--headless --autoplay ''", "--autoplay: an empty value names nothing"},
        {"--screenshot '' --scene MainMenu", "--screenshot: an empty value names nothing"},
        {"--headless --seed 18446744073709551616",
         "--seed: Value 18446744073709551616 is not a whole number from 0 to "
         "18446744073709551615"},
        // The picture is written to a file, never over a device or a folder.
        {"--screenshot /dev/full --scene MainMenu", "/dev/full is a device, not a file"},
        {"--screenshot " + data.string() + " --scene MainMenu", " is a folder, not a file"},
    };
    for (const auto& c : cases) {
        // The data folder is added after the case's own arguments. In the case with an empty
        // --data-dir the option therefore appears twice, and the empty value must be refused even
        // though a good one follows.
        RunResult r = run(c.args + " --data-dir " + data.string());
        EXPECT_EQ(r.exitCode, 2) << c.args << "\n" << r.output;
        EXPECT_NE(r.output.find(c.says), std::string::npos) << c.args << "\n" << r.output;
        // A search from the end limited to position 0 is a test for a prefix. Only the script case
        // is excused from the rule that an error is a single line.
        if (c.args.rfind("--headless --input", 0) != 0) {
            EXPECT_EQ(std::count(r.output.begin(), r.output.end(), '\n'), 1) << r.output;
        }
    }
    // The refused screenshot must not have replaced the device with an ordinary file.
    EXPECT_TRUE(fs::is_character_file("/dev/full"));
    // The largest 64-bit seed is accepted, one less than the value refused in the table, so the
    // two together fix the exact limit.
    EXPECT_EQ(run("--headless --seed 18446744073709551615 --frames 1 --data-dir " + data.string())
                  .exitCode,
              0);
}

TEST_F(Runner, VersionPrintsOneLineAndExitsZero) {
    RunResult r = run("--version");
    EXPECT_EQ(r.exitCode, 0) << r.output;
    // The pattern has to match the entire output, newline included, so any extra log line fails
    // the test.
    EXPECT_TRUE(std::regex_match(r.output, std::regex("duskline [0-9]+\\.[0-9]+\\.[0-9]+\n")))
        << r.output;
}

// A short soak in a temporary folder of its own leaves nothing behind there, also when its
// battles do not load.
TEST_F(Runner, SoakRemovesItsTemporaryDataFolder) {
    // The soak program is looked for in the same folder as the game's binary.
    const fs::path soak = fs::path(DUSKLINE_BINARY).parent_path() / "duskline-soak";
    ASSERT_TRUE(fs::exists(soak)) << soak << " is not built";
    const fs::path tmp = data / "tmp", noAssets = data / "no-assets";
    // Starts empty and serves both cases, so anything the first one leaves would also show up in
    // the second.
    fs::create_directories(tmp);
    fs::create_directories(noAssets);
    // 0.02 minutes is 1.2 seconds, enough for short battles of half a second each. The second case
    // points at an empty assets folder to take the failing way out.
    struct Case {
        std::string args;
        int exitCode;
        std::string says;
    } cases[] = {
        {"--minutes 0.02 --battle-seconds 0.5", 0, "soak: done after"},
        {"--minutes 0.02 --assets " + noAssets.string(), 1, "soak: BoxP5 does not load"},
    };
    for (const Case& c : cases) {
        // Setting TMPDIR in front of the command affects that one process only, and sends its
        // temporary folder to a place the test can inspect.
        RunResult r =
            dusk::test::runCommand("TMPDIR=" + tmp.string() + " " + soak.string() + " " + c.args);
        EXPECT_EQ(r.exitCode, c.exitCode) << c.args << "\n" << r.output;
        EXPECT_NE(r.output.find(c.says), std::string::npos) << c.args << "\n" << r.output;
        // The message reads the first entry of the folder, which is valid because it is evaluated
        // only when the check fails, that is, when an entry exists.
        EXPECT_TRUE(fs::is_empty(tmp)) << c.args << ": " << fs::directory_iterator(tmp)->path();
    }
}

TEST_F(Runner, InputScriptClicksAButtonByPath) {
    fs::path script = data / "pause.txt";
    ASSERT_FALSE(dusk::writeFileAtomic(script, "0.2 click Nowhere/Button\n"));
    RunResult r = run("--headless --scene MainMenu --input " + script.string() + " --data-dir " +
                      data.string());
    // A path that matches no button is only a warning and the run still succeeds, unlike a script
    // line that cannot be read, which is refused with exit code 2.
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_NE(r.output.find("[warning] Input script: no button at Nowhere/Button"),
              std::string::npos)
        << r.output;
}

// What the autoplayer pressed, replayed as a script into a fresh data folder, makes the same
// run: same summary line. A second live run with the same seed presses exactly the same.
TEST_F(Runner, AutoplayRecordingReplaysToTheSameSummary) {
    // Cuts the summary out up to the end of its line, since the rest of the log may differ between
    // runs. A missing summary becomes "(none)".
    auto summaryOf = [](const std::string& out) {
        auto at = out.find("Autoplay summary: ");
        return at == std::string::npos ? std::string("(none)")
                                       : out.substr(at, out.find('\n', at) - at);
    };
    // Seed and time step are both fixed, as the runs can only match if they advance in equal
    // steps: 20 seconds at 0.05 is 400 frames.
    const std::string common = " --headless --autoplay battle:10 --seconds 20 --dt 0.05 --seed 5";
    RunResult live = run(common + " --record " + (data / "rec.txt").string() + " --data-dir " +
                         (data / "a").string());
    const std::string line = summaryOf(live.output);
    // Without this stop, runs that all lacked a summary would compare as equal and pass.
    ASSERT_NE(line, "(none)") << live.output;
    // Only a refused command line is ruled out here; the replay is held below to whichever code
    // this run gave.
    EXPECT_NE(live.exitCode, 2) << live.output;
    // Each run gets a data folder of its own, so progress saved by one cannot change the next.
    RunResult again = run(common + " --record " + (data / "rec2.txt").string() + " --data-dir " +
                          (data / "b").string());
    EXPECT_EQ(summaryOf(again.output), line);
    // Compares the full recordings, which is stricter than the summary: each press and its time
    // must agree.
    EXPECT_EQ(dusk::readFile(data / "rec.txt"), dusk::readFile(data / "rec2.txt"));

    // The options stay the same, --autoplay included, and the recording is given as input in place
    // of being written.
    RunResult replay = run(common + " --input " + (data / "rec.txt").string() + " --data-dir " +
                           (data / "c").string());
    EXPECT_EQ(summaryOf(replay.output), line) << replay.output;
    EXPECT_EQ(replay.exitCode, live.exitCode);
}

}  // namespace
