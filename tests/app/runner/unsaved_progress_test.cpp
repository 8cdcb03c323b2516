// Play goes on with nothing lost when the save can not be written or read: the autoplayer
// wins two story levels in a row, and two battles in a row, in one run with a read-only
// data folder, a full disk and an unreadable save file. Played in this process so the
// file layer's fault hooks stand in for the disk (a read-only folder stops no write of
// root's, and the suite runs as root on CI).
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>

#include "app/options.h"
#include "app/session.h"
#include "engine/core/files.h"
#include "engine/core/log.h"
#include "engine/ui/graphic.h"
#include "game/game.h"
#include "game/level/game_manager.h"
#include "game/progress/save_data.h"
#include "tests/support/runtime_fixture.h"

namespace duskline {
namespace {

namespace fs = std::filesystem;
using dusk::Log;
using dusk::LogLevel;

struct Played {
    int exitCode = -1;
    std::string notice;  // the notice's first line at the end, "" when none is shown
    SaveData record;     // the progress the run ended with
};

// Plays `goal` headless from the splash screen, as `duskline --headless --autoplay` does.
Played autoplay(const std::string& goal, const fs::path& data) {
    registerComponents();
    GameManager::ResetForTests();
    SaveData::ClearInstance();
    Options o;
    o.headless = true;
    o.autoplay = goal;
    o.dt = 0.05f;
    // A run the autoplayer wins without playing a level twice, which keeps the test short
    // (a lost one would be played again and still count).
    o.seed = 4;
    o.seconds = 1500.0;  // of game time; the goals take a few minutes of it
    Session session(o, DUSKLINE_ASSETS_DIR, data, std::nullopt);
    session.startAutoplay(o);
    Played r;
    if (session.start("SplashScreen") != 0) return r;
    const long frames = std::lround(autoplayTimeLimit(o) / o.dt) + 2;
    for (long i = 0; i < frames && !session.autoplayFinished(); ++i) session.rt.frame(o.dt);
    r.exitCode = session.finishAutoplay(o);
    dusk::GameObject* strip = session.rt.persistentScene().findPath("SaveNotice/Strip/Text");
    if (strip && strip->activeInHierarchy()) r.notice = strip->getComponent<dusk::Text>()->text;
    if (SaveData::Instance()) r.record = *SaveData::Instance();
    SaveData::ClearInstance();
    GameManager::ResetForTests();
    return r;
}

struct Case {
    const char* what;
    const char* told;
    std::function<void(const fs::path& data)> arrange;
};

void PrintTo(const Case& c, std::ostream* os) {
    *os << c.what;
}

class UnsavedProgress : public ::testing::TestWithParam<Case> {
  protected:
    void TearDown() override {
        dusk::setWriteFaultHook({});
        SaveLoad::ForgetHeldProgress();
    }
};

TEST_P(UnsavedProgress, TwoLevelsAndTwoBattlesAreWonInOneRun) {
    const Case& c = GetParam();
    for (const char* goal : {"story:2", "battle:20"}) {
        SCOPED_TRACE(goal);
        dusk::test::TempDir dir("duskline-unsaved");
        const fs::path data = dir.path() / "data";
        fs::create_directories(data);
        c.arrange(data);
        Log::clearLines();
        const Played r = autoplay(goal, data);
        dusk::setWriteFaultHook({});
        SaveLoad::ForgetHeldProgress();
        // story:2 first wins story:1, battle:20 first battle:10: the second one opens only
        // when the first one's progress was kept.
        EXPECT_EQ(r.exitCode, 0) << "not won: the progress of the first was lost";
        if (std::string(goal) == "story:2") {
            EXPECT_EQ(r.record.Level2, 3);
        }
        EXPECT_GT(r.record.Coins, 0);
        EXPECT_EQ(r.notice, std::string("Progress cannot be saved: ") + c.told);
        std::size_t unreadable = 0;
        for (const auto& line : Log::lines())
            unreadable += line.text.find("Save file unreadable") != std::string::npos;
        EXPECT_LE(unreadable, 1u);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Disk, UnsavedProgress,
    ::testing::Values(
        Case{"ReadOnlyFolder", "the folder is read-only",
             [](const fs::path&) {
                 dusk::setWriteFaultHook(
                     [](dusk::WriteStep s) { return s == dusk::WriteStep::CreateTemp; }, EROFS);
             }},
        Case{"FullDisk", "the disk is full",
             [](const fs::path&) {
                 dusk::setWriteFaultHook(
                     [](dusk::WriteStep s) { return s == dusk::WriteStep::Write; }, ENOSPC);
             }},
        // A folder in the save file's place: no one, root included, reads it as a file.
        Case{"UnreadableSave", "the save file can not be read",
             [](const fs::path& data) {
                 fs::create_directories(data / SaveLoad::kFileName / "keep");
             }}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.what); });

}  // namespace
}  // namespace duskline
