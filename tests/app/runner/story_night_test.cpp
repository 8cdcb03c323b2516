// The story nights through the real program, each level started from a save that opens it:
// every level walks its soldiers on its own baked navigation mesh, and the night's wave
// hunts down a player who does nothing before dawn comes.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "engine/core/files.h"
#include "engine/core/sha256.h"
#include "tests/support/runtime_fixture.h"

namespace {

namespace fs = std::filesystem;

constexpr int kStoryLevels = 5;

class StoryNight : public ::testing::Test {
  protected:
    dusk::test::TempDir dir{"duskline-story-night"};
    const fs::path& data = dir.path();

    // A fresh data folder whose save file opens story level `level`.
    void openLevel(int level) {
        fs::remove_all(data);
        fs::create_directories(data);
        auto body = [&](const std::string& hash) {
            char text[200];
            std::snprintf(text, sizeof text,
                          "{\n    \"Level1\": 1,\n    \"Level2\": %d,\n    \"Level3\": 1,\n    "
                          "\"Coins\": 0,\n    \"hashOfSaveData\": \"%s\"\n}",
                          level, hash.c_str());
            return std::string(text);
        };
        ASSERT_FALSE(
            dusk::writeFileAtomic(data / "SavedGame.json", body(dusk::sha256Hex(body("")))));
    }
    std::string night(const std::string& args) {
        dusk::test::CommandResult r = dusk::test::runCommand(
            std::string(DUSKLINE_BINARY) + " --headless --scene NightSurvival --data-dir " +
            data.string() + " " + args);
        EXPECT_EQ(r.exitCode, 0) << r.output;
        return std::move(r.output);
    }
};

// The bake check of CI: a level whose geometry or lamps changed without a new bake finds no
// baked file of its key (compared, not baked again: that takes the baker's minutes).
TEST_F(StoryNight, EveryLevelStartsOnItsOwnBakedNavigationMeshAndLightMap) {
    for (int level = 1; level <= kStoryLevels; ++level) {
        SCOPED_TRACE("level " + std::to_string(level));
        openLevel(level);
        const std::string out = night("--frames 30");
        EXPECT_NE(out.find("story_mode_level_" + std::to_string(level) + "_started"),
                  std::string::npos)
            << out;
        EXPECT_NE(out.find("cover spots from its baked file"), std::string::npos)
            << "the level's baked navigation mesh is missing or stale; run tools/bake_navmesh "
               "and commit assets/navmesh\n"
            << out;
        EXPECT_NE(out.find("lamps from its baked file"), std::string::npos)
            << "the level's light map is missing or stale; run tools/lightbake/bake and commit "
               "assets/lightmaps\n"
            << out;
        EXPECT_EQ(out.find("[warning]"), std::string::npos) << out;
    }
}

// The night lasts 60 s per level plus 60; the wave leaves its camp, finds the player where
// it stands and shoots it down (not hunger: that loss says "YOU STARVED").
TEST_F(StoryNight, AnIdlePlayerDoesNotLiveToDawn) {
    for (int level = 1; level <= kStoryLevels; ++level)
        for (int seed : {1, 2}) {
            SCOPED_TRACE("level " + std::to_string(level) + ", seed " + std::to_string(seed));
            openLevel(level);
            const std::string out = night("--dt 0.05 --seed " + std::to_string(seed) +
                                          " --seconds " + std::to_string(60 * level + 70));
            EXPECT_NE(out.find("Player down"), std::string::npos) << out;
            EXPECT_EQ(out.find("_completed"), std::string::npos) << out;
        }
}

}  // namespace
