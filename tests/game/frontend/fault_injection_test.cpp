// Fault injection in the file layer: each write piece, sync, rename and folder sync of a
// save and of a preference write fails in turn. For every one the stored file stays whole
// (the old one; after a failed folder sync the complete new one) and the error names it.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/files.h"
#include "engine/core/log.h"
#include "engine/core/prefs.h"
#include "game/game.h"
#include "game/progress/save_data.h"
#include "tests/support/runtime_fixture.h"

namespace duskline {
namespace {

using dusk::Log;
using dusk::LogLevel;
using dusk::WriteStep;

// Fails the nth step seen (1-based; 0 fails none) and records every step asked about.
struct Injector {
    int failAt = 0;
    std::vector<WriteStep> steps;
    void install() {
        steps.clear();
        dusk::setWriteFaultHook([this](WriteStep s) {
            steps.push_back(s);
            return int(steps.size()) == failAt;
        });
    }
};

class FaultInjection : public dusk::test::RuntimeTest {
  protected:
    void SetUp() override {
        // Before the runtime: the game binds the save file to each runtime made after it.
        registerComponents();
        RuntimeTest::SetUp();
    }
    void TearDown() override {
        dusk::setWriteFaultHook({});
        SaveData::ClearInstance();
        RuntimeTest::TearDown();
    }
    std::string read(const std::filesystem::path& p) {
        return dusk::readFile(p).value_or("<no file>");
    }
    void put(const std::filesystem::path& p, const std::string& text) {
        dusk::setWriteFaultHook({});
        ASSERT_FALSE(dusk::writeFileAtomic(p, text));
    }
    bool tempFilesLeft() {
        for (const auto& e : std::filesystem::directory_iterator(dataDir))
            if (e.path().filename().string().find(".tmp-") != std::string::npos) return true;
        return false;
    }
    // Runs `write` once failing nothing, then once failing each step in turn, and checks
    // what is stored after each. Returns the number of faults injected.
    template <typename Write, typename Check>
    int everyStep(const std::filesystem::path& file, const std::string& old, Write write,
                  Check checkNew) {
        Injector injector;
        put(file, old);
        injector.install();
        write(0);
        const std::vector<WriteStep> steps = injector.steps;
        EXPECT_GE(steps.size(), 5u);
        for (int n = 1; n <= int(steps.size()); ++n) {
            SCOPED_TRACE(testing::Message() << "fault at step " << n << " of " << steps.size());
            put(file, old);
            Log::clearLines();
            injector.failAt = n;
            injector.install();
            write(n);
            dusk::setWriteFaultHook({});
            EXPECT_TRUE(Log::containsFragment(LogLevel::Error, file.string()));
            if (steps[std::size_t(n - 1)] == WriteStep::SyncFolder)
                checkNew(n);  // renamed already: the new file is complete
            else
                EXPECT_EQ(read(file), old);
            EXPECT_FALSE(tempFilesLeft());
        }
        return int(steps.size());
    }
};

TEST_F(FaultInjection, EveryFailedStepOfASaveKeepsTheFileWhole) {
    const auto file = dataDir / SaveLoad::kFileName;
    SaveData::SetInstance(SaveData(2, 3, 1, 100));
    SaveLoad::SaveProgress();
    const std::string old = read(file);
    const int faults = everyStep(
        file, old,
        [](int n) {
            SaveData::Instance()->Coins = 1000 + n;
            SaveLoad::SaveProgress();
        },
        [&](int n) {
            SaveData::SetInstance();
            SaveLoad::LoadProgress();
            EXPECT_EQ(SaveData::Instance()->Coins, 1000 + n);
            EXPECT_FALSE(Log::contains(
                LogLevel::Warning, "Save file modification detected, Resetting your progress !"));
        });
    std::printf("save: %d faults injected, one at each step\n", faults);
}

// A store big enough to be written in several pieces, so that every piece gets its fault.
TEST_F(FaultInjection, EveryFailedStepOfAPreferenceWriteKeepsTheFileWholeAndIsRetried) {
    const auto file = dataDir / "prefs.txt";
    dusk::PrefStore store;
    ASSERT_TRUE(store.open(file));
    for (int i = 0; i < 12000; ++i) store.setInt("upgrade" + std::to_string(i), i);
    ASSERT_FALSE(store.flushIfChanged());
    const std::string old = read(file);
    ASSERT_GT(old.size(), std::size_t(2) << 16);
    const int faults = everyStep(
        file, old,
        [&](int n) {
            // A fresh store each time: one store tells a repeated error only once.
            dusk::PrefStore s;
            ASSERT_TRUE(s.open(file));
            s.setInt("upgrade0", 100000 + n);
            EXPECT_EQ(s.flushIfChanged().has_value(), n > 0);
        },
        [&](int n) {
            dusk::PrefStore back;
            ASSERT_TRUE(back.open(file));
            EXPECT_EQ(back.getInt("upgrade0"), 100000 + n);
        });
    // A store whose write failed stays changed, and its next write goes through.
    Injector once;
    once.failAt = 2;
    once.install();
    store.setInt("upgrade0", 7);
    EXPECT_TRUE(store.flushIfChanged());
    dusk::setWriteFaultHook({});
    EXPECT_FALSE(store.flushIfChanged());
    dusk::PrefStore back;
    ASSERT_TRUE(back.open(file));
    EXPECT_EQ(back.getInt("upgrade0"), 7);
    std::printf("preferences: %d faults injected, one at each step\n", faults);
}

}  // namespace
}  // namespace duskline
