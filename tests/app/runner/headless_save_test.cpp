// The save file through the real program: a headless story run on an empty data folder
// makes a new game, the next run loads it untouched, a hand edit resets it.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/core/files.h"
#include "tests/support/runtime_fixture.h"

namespace duskline {
namespace {

const std::string kFresh =
    "{\n    \"Level1\": 1,\n    \"Level2\": 1,\n    \"Level3\": 1,\n    \"Coins\": 0,\n"
    "    \"hashOfSaveData\": "
    "\"7de54e06d83f297fbf6bf56cfcb477981506ec1b7bf6497ca4ee9abb996ed2fb\"\n}";

// Runs the story scene for 3 seconds; returns its console output.
std::string runStory(const std::filesystem::path& data) {
    const auto out = data.parent_path() / (data.filename().string() + ".out");
    const std::string cmd = std::string("'") + DUSKLINE_BINARY +
                            "' --headless --scene NightSurvival --seconds 3 --data-dir '" +
                            data.string() + "' > '" + out.string() + "' 2>&1";
    EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
    return dusk::readFile(out).value_or("");
}

TEST(HeadlessSave, NewGameThenLoadThenResetAfterAnEdit) {
    const auto root = dusk::test::makeTempDir("headless-save");
    const auto data = root / "data";
    const auto save = data / "SavedGame.json";

    std::string log = runStory(data);
    EXPECT_NE(log.find("New Game Creation Successful --> " + save.string()), std::string::npos)
        << log;
    EXPECT_EQ(dusk::readFile(save).value_or(""), kFresh);

    log = runStory(data);
    EXPECT_NE(log.find("Game Load Successful --> " + save.string()), std::string::npos) << log;
    EXPECT_EQ(log.find("modification"), std::string::npos) << log;
    EXPECT_EQ(dusk::readFile(save).value_or(""), kFresh);

    std::string edited = kFresh;
    edited.replace(edited.find("\"Coins\": 0"), 10, "\"Coins\": 9000");
    ASSERT_FALSE(dusk::writeFileAtomic(save, edited));
    log = runStory(data);
    EXPECT_NE(log.find("Save file modification detected, Resetting your progress !"),
              std::string::npos)
        << log;
    EXPECT_EQ(dusk::readFile(save).value_or(""), kFresh);
    std::filesystem::remove_all(root);
}

// FIFOs in place of the save and the preferences: the game does not wait on them before its
// first frame, says what they are, plays on in memory and leaves them as they are.
TEST(HeadlessSave, FifosInPlaceOfTheFilesNeitherBlockNorAreReplaced) {
    dusk::test::TempDir root("headless-fifo");
    const auto data = root.path() / "data";
    std::filesystem::create_directories(data);
    for (const char* name : {"SavedGame.json", "prefs.txt"})
        ASSERT_EQ(::mkfifo((data / name).c_str(), 0644), 0) << name;
    const auto r = dusk::test::runCommand("timeout 60 '" + std::string(DUSKLINE_BINARY) +
                                          "' --headless --scene MainMenu --seconds 2 --data-dir '" +
                                          data.string() + "'");
    EXPECT_EQ(r.exitCode, 0) << r.output;
    for (const char* name : {"SavedGame.json", "prefs.txt"}) {
        SCOPED_TRACE(name);
        EXPECT_NE(r.output.find((data / name).string() + ": it is a FIFO, not a regular file"),
                  std::string::npos)
            << r.output;
        EXPECT_EQ(std::filesystem::status(data / name).type(), std::filesystem::file_type::fifo);
    }
}

}  // namespace
}  // namespace duskline
