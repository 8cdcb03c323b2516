// The story scene file: it loads clean, and the controller's own check catches a result
// panel or effect parent that the scene lost.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/core/scene_file.h"
#include "tests/game/level/story_fixture.h"

namespace duskline {
namespace {

class StoryScene : public test::StoryTest {};

std::string joined(const std::vector<dusk::SceneError>& errors) {
    std::string out;
    for (auto& e : errors) out += e.text() + "\n";
    return out;
}

TEST_F(StoryScene, ChecksClean) {
    EXPECT_EQ(
        joined(dusk::checkAssets(realAssets, {"NightSurvival", "TrainingGround", "FiringRange"})),
        "");
}

TEST_F(StoryScene, TheControllerReportsWhatItCanNotWriteInto) {
    // A copy of the assets whose scene lost the level badge and the effect parent.
    auto copy = dusk::test::makeTempDir("story-scene");
    for (const char* sub : {"sounds", "textures", "prefabs"})
        std::filesystem::create_directory_symlink(assetsDir / sub, copy / sub);
    std::filesystem::create_directories(copy / "scenes");
    std::ifstream in(assetsDir / "scenes/NightSurvival.json");
    std::stringstream text;
    text << in.rdbuf();
    auto json = nlohmann::ordered_json::parse(text.str(), nullptr, true, true);
    for (auto& root : json["objects"]) {
        if (root["name"] == "SFXController") root["name"] = "Sounds";
        if (root["name"] != "Canvas") continue;
        for (auto& panel : root["children"]) {
            if (panel["name"] != "LevelFailed") continue;
            auto& content = panel["children"][0]["children"];
            content.erase(content.begin() + 6);
        }
    }
    // The effect parent is named by the sound references too; keep them pointing somewhere.
    std::string changed = json.dump(2);
    for (std::string::size_type p; (p = changed.find("\"SFXController/")) != std::string::npos;)
        changed.replace(p, 15, "\"Sounds/");
    std::ofstream(copy / "scenes/NightSurvival.json") << changed;

    std::string problems = joined(dusk::checkAssets(copy, {"NightSurvival"}));
    EXPECT_NE(problems.find("Game_Elements.LevelFailed: no text element at path 0/6/1/0"),
              std::string::npos)
        << problems;
    EXPECT_NE(problems.find("no object named \"SFXController\""), std::string::npos) << problems;
    std::filesystem::remove_all(copy);
}

}  // namespace
}  // namespace duskline
