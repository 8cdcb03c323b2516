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

nlohmann::ordered_json readScene(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    return nlohmann::ordered_json::parse(text.str(), nullptr, true, true);
}

nlohmann::ordered_json* named(nlohmann::ordered_json& objects, const std::string& name) {
    for (auto& o : objects)
        if (o.value("name", "") == name) return &o;
    return nullptr;
}

TEST_F(StoryScene, TheControllerReportsWhatItCanNotWriteInto) {
    // A copy of the shipped assets whose scene lost the level badge's number and the effect
    // parent. The badge is found by name: rows may be added to the panel after it.
    auto copy = dusk::test::makeTempDir("story-scene");
    for (const char* sub : {"sounds", "textures", "prefabs", "models"})
        std::filesystem::create_directory_symlink(realAssets / sub, copy / sub);
    std::filesystem::create_directories(copy / "scenes");
    auto json = readScene(realAssets / "scenes/NightSurvival.json");
    bool lostBadge = false;
    for (auto& root : json["objects"]) {
        if (root["name"] == "SFXController") root["name"] = "Sounds";
        if (root["name"] != "Canvas") continue;
        auto* panel = named(root["children"], "LevelFailed");
        auto* badge = panel ? named((*panel)["children"][0]["children"], "LevelBadge") : nullptr;
        auto* number = badge ? named((*badge)["children"], "Number") : nullptr;
        if (number && number->contains("children")) {
            (*number)["children"].clear();
            lostBadge = true;
        }
    }
    ASSERT_TRUE(lostBadge) << "the failure panel has no LevelBadge/Number to take away";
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

TEST_F(StoryScene, TheMissionYardSharesTheStorySceneBeyondItsLevels) {
    // The yard keeps its own levels and records; a panel, player or sound changed in the
    // story scene and not carried over would test the controller against an old scene.
    auto story = readScene(realAssets / "scenes/NightSurvival.json");
    auto yardScene = readScene(assetsDir / "scenes/NightSurvival.json");
    for (const char* name : {"Environment", "Players", "SFXController", "Canvas"}) {
        auto* mine = named(story["objects"], name);
        auto* theirs = named(yardScene["objects"], name);
        ASSERT_TRUE(mine && theirs) << name;
        if (std::string(name) == "Canvas") {
            auto& comps = (*mine)["components"];
            for (auto it = comps.begin(); it != comps.end();)
                it = (*it)["type"] == "CutsceneHud" ? comps.erase(it) : it + 1;
        }
        EXPECT_EQ(*mine, *theirs) << name << " differs: run tools/scenegen/night_survival.py again";
    }
}

}  // namespace
}  // namespace duskline
