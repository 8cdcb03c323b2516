// The crash loop: a child saves progress and preferences over and over while the parent
// kills it with SIGKILL at random moments. After every kill both files load as one complete
// version: the save's digest holds, the preference file has no damaged line, and the two
// are at most one step apart (the save is written first). DUSKLINE_CRASH_ROUNDS sets the
// number of rounds (50 by default; README: the long run).
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <thread>

#include "engine/core/files.h"
#include "engine/core/log.h"
#include "engine/core/prefs.h"
#include "game/progress/save_data.h"
#include "tests/support/runtime_fixture.h"

namespace duskline {
namespace {

using dusk::Log;
using dusk::LogLevel;

int rounds() {
    const char* v = std::getenv("DUSKLINE_CRASH_ROUNDS");
    const int n = v ? std::atoi(v) : 0;
    return n > 0 ? n : 50;
}

class CrashLoop : public dusk::test::RuntimeTest {
  protected:
    void TearDown() override {
        SaveData::ClearInstance();
        RuntimeTest::TearDown();
    }
};

// In the child: from `start` on, each step saves Coins = i, then the preference "step" = i.
[[noreturn]] void saveForever(dusk::Runtime& rt, int start, int readyFd) {
    Log::setConsole(false);
    SaveData::SetInstance(SaveData(1, 1, 1, start));
    for (int i = start;; ++i) {
        SaveData::Instance()->Coins = i;
        SaveLoad::SaveProgress();
        rt.prefs().setInt("step", i);
        rt.prefs().setFloat("scope_sensitive", 0.5f + float(i % 7));
        if (rt.prefs().flushIfChanged()) ::_exit(3);
        if (i == start && ::write(readyFd, "!", 1) != 1) ::_exit(2);
    }
}

TEST_F(CrashLoop, KilledWritersLeaveCompleteSaveAndPreferences) {
    const int n = rounds();
    std::mt19937 pick(2026);
    int last = 0, kills = 0;
    for (int round = 0; round < n; ++round) {
        SCOPED_TRACE(testing::Message() << "round " << round);
        ASSERT_NO_FATAL_FAILURE(dusk::test::killMidway(
            [&](int readyFd) { saveForever(*rt, last + 1, readyFd); }, pick, 15000));
        ++kills;

        // A new start: the data folder opens (stale temporary files go), then both files load.
        rt.reset();
        Log::clearLines();
        rt = std::make_unique<dusk::Runtime>(config());
        SaveData::SetInstance();
        SaveLoad::LoadProgress();
        ASSERT_FALSE(Log::contains(LogLevel::Warning,
                                   "Save file modification detected, Resetting your progress !"));
        ASSERT_FALSE(Log::containsFragment(LogLevel::Warning, "line skipped"));
        ASSERT_FALSE(Log::containsFragment(LogLevel::Error, "preferences"));
        const int coins = SaveData::Instance()->Coins;
        const int step = rt->prefs().getInt("step");
        ASSERT_GT(coins, last);
        ASSERT_TRUE(coins == step || coins == step + 1) << coins << " " << step;
        ASSERT_EQ(rt->prefs().getFloat("scope_sensitive"), 0.5f + float(step % 7));
        for (const auto& e : std::filesystem::directory_iterator(dataDir))
            ASSERT_EQ(e.path().filename().string().find(".tmp-"), std::string::npos) << e.path();
        last = coins;
    }
    std::printf("crash loop: %d kills survived, %d saves made\n", kills, last);
}

}  // namespace
}  // namespace duskline
