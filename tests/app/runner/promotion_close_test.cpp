// A promotion through the real program: a won battle whose power reaches the rank's limit
// is kept when the player leaves the victory panel before its bar has filled, and when the
// game is closed on that panel; the next start finds the rank and the power left over.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>

#include "engine/core/files.h"
#include "tests/support/runtime_fixture.h"

namespace {

namespace fs = std::filesystem;

// What a start of the game finds in `data`: the rank and the stored power.
struct Earned {
    std::string rank, power;
};
Earned earned(const fs::path& data) {
    Earned e;
    const std::string save = dusk::readFile(data / "SavedGame.json").value_or("");
    if (auto at = save.find("\"Level1\": "); at != std::string::npos)
        e.rank = save.substr(at + 10, save.find(',', at) - at - 10);
    std::istringstream prefs(dusk::readFile(data / "prefs.txt").value_or(""));
    for (std::string kind, key, value; prefs >> kind >> key >> value;)
        if (key == "RankPowerValue") e.power = value;
    return e;
}

TEST(PromotionThroughTheProgram, KeptWhenThePanelIsLeftEarlyAndWhenTheGameClosesOnIt) {
    dusk::test::TempDir dir{"duskline-promotion"};
    const fs::path left = dir.path() / "left", closed = dir.path() / "closed";
    const fs::path run = dir.path() / "run.txt";
    // A new game: rank 1, whose bar of 100 fills in ten seconds; this seed's win gives 130.
    fs::create_directories(left);
    fs::create_directories(closed);
    const std::string game =
        std::string("'") + DUSKLINE_BINARY + "' --headless --autoplay battle:10 --seed 3";
    // The autoplayer wins and leaves by the panel's Menu button as soon as it shows.
    dusk::test::CommandResult a = dusk::test::runCommand(game + " --data-dir '" + left.string() +
                                                         "' --record '" + run.string() + "'");
    ASSERT_NE(a.output.find("result won"), std::string::npos) << a.output;
    ASSERT_NE(a.output.find("the promotion is made now"), std::string::npos) << a.output;

    // The same battle again, and the game closed half a second before that click.
    const std::string script = dusk::readFile(run).value_or("");
    const auto click = script.rfind(" click Canvas/MenuButtons/Menu");
    ASSERT_NE(click, std::string::npos) << script;
    const double at = std::stod(script.substr(script.rfind('\n', click) + 1));
    dusk::test::CommandResult b =
        dusk::test::runCommand(game + " --input '" + run.string() + "' --seconds " +
                               std::to_string(at - 0.5) + " --data-dir '" + closed.string() + "'");
    ASSERT_NE(b.output.find("Result LevelComplete"), std::string::npos) << b.output;
    EXPECT_NE(b.output.find("the promotion is made now"), std::string::npos) << b.output;

    const Earned l = earned(left), c = earned(closed);
    EXPECT_EQ(l.rank, "2");
    EXPECT_EQ(c.rank, "2");
    EXPECT_FALSE(l.power.empty());
    EXPECT_EQ(c.power, l.power) << "the power left over after the promotion";
}

}  // namespace
