// The save file: first run, digest, accepted layouts, modified and damaged files, and
// file-system failures.
#include "game/progress/save_data.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

#include "engine/core/files.h"
#include "engine/core/log.h"
#include "engine/core/sha256.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_layout.h"
#include "game/game.h"
#include "tests/support/runtime_fixture.h"

namespace duskline {
namespace {

using dusk::Log;
using dusk::LogLevel;
using Json = nlohmann::ordered_json;

const char* kModified = "Save file modification detected, Resetting your progress !";

// The save file as the game must write it, spelled out here rather than taken from the code.
std::string canonical(int l1, int l2, int l3, int coins, const std::string& hash) {
    return "{\n    \"Level1\": " + std::to_string(l1) + ",\n    \"Level2\": " + std::to_string(l2) +
           ",\n    \"Level3\": " + std::to_string(l3) +
           ",\n    \"Coins\": " + std::to_string(coins) + ",\n    \"hashOfSaveData\": \"" + hash +
           "\"\n}";
}
std::string signedFile(int l1, int l2, int l3, int coins) {
    return canonical(l1, l2, l3, coins, dusk::sha256Hex(canonical(l1, l2, l3, coins, "")));
}
const std::string kFreshFile =
    canonical(1, 1, 1, 0, "7de54e06d83f297fbf6bf56cfcb477981506ec1b7bf6497ca4ee9abb996ed2fb");

class SaveFile : public dusk::test::RuntimeTest {
  protected:
    void SetUp() override {
        // Before the runtime: the game binds the save file to each runtime made after it.
        registerComponents();
        RuntimeTest::SetUp();
        SaveData::ClearInstance();
    }
    void TearDown() override {
        dusk::setWriteFaultHook({});
        SaveData::ClearInstance();
        RuntimeTest::TearDown();
    }
    std::filesystem::path path() const { return dataDir / "SavedGame.json"; }
    std::string onDisk() const { return dusk::readFile(path()).value_or("<no file>"); }
    void put(const std::string& text) { ASSERT_FALSE(dusk::writeFileAtomic(path(), text)); }
    // A screen starting: fresh record, then load.
    SaveData& load() {
        SaveData::SetInstance();
        SaveLoad::LoadProgress();
        return *SaveData::Instance();
    }
    // The notice of unsaved progress as the player sees it: its two lines, or "" when it is
    // not on screen.
    std::string notice() {
        dusk::GameObject* strip = rt->persistentScene().findPath("SaveNotice/Strip");
        if (!strip || !strip->activeInHierarchy()) return "";
        auto line = [&](const char* name) {
            dusk::GameObject* o = strip->find(name);
            auto* t = o ? o->getComponent<dusk::Text>() : nullptr;
            return t ? t->text : std::string();
        };
        return line("Text") + " | " + line("Detail");
    }
};

TEST_F(SaveFile, FirstRunWritesTheDefaultsWithTheirDigest) {
    load();
    EXPECT_TRUE(
        Log::contains(LogLevel::Info, "New Game Creation Successful --> " + path().string()));
    EXPECT_EQ(onDisk(), kFreshFile);
    EXPECT_EQ(SaveLoad::GetSavePath(), path());

    // Unchanged saves give the same bytes; the next start accepts the file and keeps it.
    SaveLoad::SaveProgress();
    EXPECT_EQ(onDisk(), kFreshFile);
    Log::clearLines();
    load();
    EXPECT_TRUE(Log::contains(LogLevel::Info, "Game Load Successful --> " + path().string()));
    EXPECT_FALSE(Log::contains(LogLevel::Warning, kModified));
    EXPECT_EQ(onDisk(), kFreshFile);
}

TEST_F(SaveFile, ChangesSurviveTheNextLoad) {
    load();
    SaveData::Instance()->Coins = 250;
    SaveData::Instance()->Level2 = 3;
    SaveLoad::SaveProgress();
    EXPECT_EQ(onDisk(), signedFile(1, 3, 1, 250));
    SaveData& r = load();
    EXPECT_EQ(r.Coins, 250);
    EXPECT_EQ(r.Level2, 3);
    EXPECT_EQ(r.hashOfSaveData.size(), 64u);
}

// Layout changes that keep values and digest pass; members the record lacks are ignored.
TEST_F(SaveFile, AcceptsAnyLayoutOfTheSameValues) {
    const Json signedJson = Json::parse(signedFile(4, 3, 2, 90));
    Json reordered;
    for (const char* k : {"hashOfSaveData", "Coins", "Level3", "Level1", "Level2"})
        reordered[k] = signedJson[k];
    Json extra = signedJson;
    extra["Nickname"] = "ghost";
    extra["Level4"] = 12;
    struct Case {
        const char* what;
        std::string text;
    } cases[] = {
        {"reordered", reordered.dump(4)},
        {"compact", signedJson.dump()},
        {"tabs and CRLF",
         "{\r\n\t\"Level1\":4,\"Level2\":3,\r\n\"Level3\":2,\t\"Coins\":90,"
         "\"hashOfSaveData\":\"" +
             signedJson["hashOfSaveData"].get<std::string>() + "\"}\r\n"},
        {"extra members", extra.dump(2)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Log::clearLines();
        put(c.text);
        SaveData& r = load();
        EXPECT_FALSE(Log::contains(LogLevel::Warning, kModified));
        EXPECT_EQ(r.Level1, 4);
        EXPECT_EQ(r.Level2, 3);
        EXPECT_EQ(r.Level3, 2);
        EXPECT_EQ(r.Coins, 90);
        EXPECT_EQ(onDisk(), c.text) << "an accepted file is not rewritten";
    }
}

TEST_F(SaveFile, AMissingCounterTakesItsDefaultBeforeTheCheck) {
    Json j = Json::parse(signedFile(2, 2, 1, 40));
    j.erase("Level3");  // the digest was taken with Level3 = 1, the default
    put(j.dump(4));
    EXPECT_EQ(load().Coins, 40);
    EXPECT_FALSE(Log::contains(LogLevel::Warning, kModified));
}

// Every file that is not an untouched save resets all four counters, is rewritten with the
// defaults and warns once; the load still reports success.
TEST_F(SaveFile, ModifiedOrDamagedFilesResetTheProgress) {
    const std::string good = signedFile(5, 4, 3, 1200);
    const std::string hash = Json::parse(good)["hashOfSaveData"];
    auto with = [&](const char* member, Json value) {
        Json j = Json::parse(good);
        j[member] = std::move(value);
        return j.dump(4);
    };
    auto without = [&](const char* member) {
        Json j = Json::parse(good);
        j.erase(member);
        return j.dump(4);
    };
    std::string upper = hash;
    for (auto& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    struct Case {
        const char* what;
        std::string text;
    } cases[] = {
        {"coins edited by hand", with("Coins", 99999)},
        {"level edited by hand", with("Level2", 5)},
        {"digest removed", without("hashOfSaveData")},
        {"digest emptied", with("hashOfSaveData", "")},
        {"digest in capitals", with("hashOfSaveData", upper)},
        {"digest not a text", with("hashOfSaveData", 7)},
        {"counter not whole", with("Coins", 1200.5)},
        {"counter a text", with("Coins", "1200")},
        {"counter beyond 32 bits", with("Coins", 4294967296LL)},
        {"counter below 32 bits", with("Level1", -2147483649LL)},
        {"not JSON", "{\"Level1\": 5, \"Lev"},
        {"an array", "[1, 1, 1, 0]"},
        {"empty file", ""},
        {"binary", std::string("\x00\xff\xfe", 3)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Log::clearLines();
        put(c.text);
        SaveData& r = load();
        EXPECT_EQ(Log::count(LogLevel::Warning, kModified), 1u);
        EXPECT_TRUE(Log::contains(LogLevel::Info, "Game Load Successful --> " + path().string()));
        EXPECT_EQ(r.Level1, 1);
        EXPECT_EQ(r.Level2, 1);
        EXPECT_EQ(r.Level3, 1);
        EXPECT_EQ(r.Coins, 0);
        EXPECT_EQ(onDisk(), kFreshFile);
        EXPECT_EQ(SaveData::Instance().get(), &r);
    }
}

TEST_F(SaveFile, ResetReplacesTheRecordInsteadOfChangingIt) {
    SaveData::SetInstance();
    auto before = SaveData::Instance();
    put("{}");
    SaveLoad::LoadProgress();
    EXPECT_NE(SaveData::Instance(), before);
}

TEST_F(SaveFile, AFailedSaveKeepsTheOldFileWhole) {
    load();
    dusk::setWriteFaultHook([](dusk::WriteStep s) { return s == dusk::WriteStep::Write; });
    SaveData::Instance()->Coins = 70;
    SaveLoad::SaveProgress();
    EXPECT_TRUE(Log::containsFragment(LogLevel::Error, path().string()));
    EXPECT_EQ(onDisk(), kFreshFile);
}

TEST_F(SaveFile, FileSystemErrorsAreLoggedWithThePathAndPlayGoesOn) {
    // A data folder that can not exist (its parent is a file): nothing can be written.
    rt.reset();
    ASSERT_FALSE(dusk::writeFileAtomic(dataDir / "plain", "x"));
    auto c = config();
    c.dataDir = dataDir / "plain" / "data";
    rt = std::make_unique<dusk::Runtime>(c);
    SaveData& r = load();
    EXPECT_TRUE(Log::containsFragment(LogLevel::Error, (c.dataDir / "SavedGame.json").string()));
    EXPECT_EQ(r.Coins, 0);

    // A save path that is a folder with something in it: neither read nor deleted.
    rt.reset();
    rt = std::make_unique<dusk::Runtime>(config());
    std::filesystem::create_directories(path() / "keep");
    Log::clearLines();
    SaveLoad::DeleteProgress();
    EXPECT_TRUE(Log::containsFragment(LogLevel::Error, path().string()));
    EXPECT_TRUE(std::filesystem::exists(path() / "keep"));
}

TEST_F(SaveFile, WithoutALoadedRecordNothingStoredIsOverwritten) {
    const std::string stored = signedFile(3, 3, 1, 500);
    put(stored);
    SaveLoad::SaveProgress();
    EXPECT_EQ(onDisk(), stored);
    EXPECT_TRUE(Log::containsFragment(LogLevel::Error, path().string()));
    EXPECT_EQ(SaveLoad::EnsureLoaded().Coins, 500) << "loaded before first use";
}

// A file that is there but can not be read is no edit: the progress it may hold is never
// written over in this run, however often the game saves.
TEST_F(SaveFile, AnUnreadableFileIsKeptAndNeverWrittenOverInThisRun) {
    // A folder in the save file's place: reading it fails even for root.
    std::filesystem::create_directories(path());
    SaveData& r = load();
    EXPECT_TRUE(Log::containsFragment(LogLevel::Error, "Save file unreadable"));
    EXPECT_TRUE(Log::containsFragment(LogLevel::Error, path().string()));
    EXPECT_FALSE(Log::contains(LogLevel::Warning, kModified));
    EXPECT_EQ(r.Coins, 0);
    EXPECT_EQ(notice(),
              "Progress cannot be saved: the save file can not be read | " + path().string());
    r.Coins = 90;
    SaveLoad::SaveProgress();
    // Each screen start takes the progress of this run, and does not read the file again.
    for (int screen = 0; screen < 5; ++screen) EXPECT_EQ(load().Coins, 90);
    SaveLoad::ResetProgress();
    EXPECT_EQ(load().Coins, 0);
    EXPECT_TRUE(std::filesystem::is_directory(path()));
    std::size_t told = 0;
    for (const auto& line : Log::lines())
        told += line.text.find("Progress is not saved to " + path().string()) != std::string::npos;
    EXPECT_EQ(told, 1u);
    std::size_t unreadable = 0;
    for (const auto& line : Log::lines())
        unreadable += line.text.find("Save file unreadable") != std::string::npos;
    EXPECT_EQ(unreadable, 1u);
    EXPECT_NE(notice(), "");
}

// A save that can not be written (a full disk, a read-only folder) keeps the progress in
// memory: the next screen's load takes it instead of the older file, the player is told
// until a save works, the failure is logged once however often it is retried, and the
// first save point after the disk allows writes it.
TEST_F(SaveFile, AFailedWriteKeepsTheProgressInMemoryUntilASaveWorks) {
    struct Case {
        const char* what;
        dusk::WriteStep step;
        int error;
        const char* told;
    } cases[] = {
        {"full disk", dusk::WriteStep::Write, ENOSPC, "the disk is full"},
        {"read-only folder", dusk::WriteStep::CreateTemp, EROFS, "the folder is read-only"},
        {"no permission", dusk::WriteStep::CreateTemp, EACCES, "the folder is read-only"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SaveLoad::ForgetHeldProgress();
        put(kFreshFile);
        load();
        Log::clearLines();
        const dusk::WriteStep failing = c.step;
        dusk::setWriteFaultHook([failing](dusk::WriteStep s) { return s == failing; }, c.error);
        SaveData::Instance()->Coins = 70;  // a level won
        SaveLoad::SaveProgress();
        EXPECT_EQ(notice(),
                  std::string("Progress cannot be saved: ") + c.told + " | " + dataDir.string());
        EXPECT_EQ(load().Coins, 70) << "the next screen shows what was won";
        load().Level2 = 2;  // and the next level
        SaveLoad::SaveProgress();
        EXPECT_EQ(load().Level2, 2);
        EXPECT_EQ(load().Coins, 70);
        EXPECT_EQ(onDisk(), kFreshFile);
        std::size_t failures = 0;
        for (const auto& line : Log::lines()) failures += line.level == LogLevel::Error;
        EXPECT_EQ(failures, 1u) << "told once, not at every retry";

        dusk::setWriteFaultHook({});
        SaveData::Instance()->Coins = 80;
        SaveLoad::SaveProgress();
        EXPECT_EQ(onDisk(), signedFile(1, 2, 1, 80));
        EXPECT_EQ(notice(), "");
        EXPECT_TRUE(Log::contains(LogLevel::Info, "Progress saved again to " + path().string()));
        EXPECT_EQ(load().Coins, 80) << "read from the file again";
    }
}

// A save made read-only on purpose is not replaced (root could); play goes on in memory.
TEST_F(SaveFile, AReadOnlySaveIsKeptAndTheProgressHeldInMemory) {
    put(signedFile(2, 2, 1, 40));
    std::filesystem::permissions(path(), std::filesystem::perms::owner_read |
                                             std::filesystem::perms::group_read |
                                             std::filesystem::perms::others_read);
    load().Coins = 70;
    SaveLoad::SaveProgress();
    EXPECT_EQ(onDisk(), signedFile(2, 2, 1, 40));
    EXPECT_EQ(notice(),
              "Progress cannot be saved: the save file is read-only | " + dataDir.string());
    EXPECT_EQ(load().Coins, 70);
    std::filesystem::permissions(path(), std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::add);
    SaveLoad::SaveProgress();
    EXPECT_EQ(onDisk(), signedFile(2, 2, 1, 70));
    EXPECT_EQ(notice(), "");
}

// The notice stands out when it is raised, then narrows to one line along the top edge.
TEST_F(SaveFile, TheNoticeNarrowsAfterAFewSeconds) {
    load();
    dusk::setWriteFaultHook([](dusk::WriteStep) { return true; }, ENOSPC);
    SaveLoad::SaveProgress();
    auto* strip = rt->persistentScene().findPath("SaveNotice/Strip");
    ASSERT_TRUE(strip);
    auto* layout = strip->getComponent<dusk::RectLayout>();
    const float full = layout->sizeDelta.y;
    advance(5.0);
    EXPECT_EQ(layout->sizeDelta.y, full);
    advance(1.5);
    EXPECT_LT(layout->sizeDelta.y, full / 2);
    EXPECT_TRUE(strip->find("Text")->activeInHierarchy());
    EXPECT_FALSE(strip->find("Detail")->activeInHierarchy());
    SaveLoad::SaveProgress();  // the next failed save point raises it again
    EXPECT_EQ(layout->sizeDelta.y, full);
}

// Replacing a modified file, or resetting from the menu, is one atomic write: when that write
// fails at any step the old file is still there (a delete first would have left none).
TEST_F(SaveFile, AResetThatFailsLeavesTheOldFile) {
    const std::string edited = canonical(9, 9, 9, 9999, "0");
    for (dusk::WriteStep step : {dusk::WriteStep::CreateTemp, dusk::WriteStep::Write,
                                 dusk::WriteStep::SyncFile, dusk::WriteStep::Rename}) {
        SCOPED_TRACE(static_cast<int>(step));
        put(edited);
        dusk::setWriteFaultHook([step](dusk::WriteStep s) { return s == step; });
        load();
        EXPECT_EQ(onDisk(), edited);
        SaveLoad::ResetProgress();
        EXPECT_EQ(onDisk(), edited);
        dusk::setWriteFaultHook({});
        EXPECT_EQ(SaveData::Instance()->Coins, 0);
    }
    SaveLoad::ResetProgress();
    EXPECT_EQ(onDisk(), kFreshFile);
}

TEST_F(SaveFile, AnOversizedFileIsRefusedAsDamaged) {
    std::string big = signedFile(3, 3, 3, 300);
    big.insert(1, dusk::kMaxSaveFileBytes, ' ');  // still valid JSON with a valid digest
    put(big);
    SaveData& r = load();
    EXPECT_TRUE(Log::containsFragment(LogLevel::Error, path().string() + " holds"));
    EXPECT_EQ(Log::count(LogLevel::Warning, kModified), 1u);
    EXPECT_EQ(r.Coins, 0);
    EXPECT_EQ(onDisk(), kFreshFile);
}

// Opening the data folder clears what writers killed mid-write left behind.
TEST_F(SaveFile, OpeningTheDataFolderRemovesStaleTemporaryFiles) {
    rt.reset();
    pid_t gone = ::fork();
    if (gone == 0) ::_exit(0);
    ASSERT_EQ(::waitpid(gone, nullptr, 0), gone);
    const std::string dead = std::to_string(gone);
    for (const char* name : {".SavedGame.json.tmp-", ".prefs.txt.tmp-", ".events.jsonl.tmp-"})
        ASSERT_FALSE(dusk::writeFileAtomic(dataDir / (name + dead + "-7"), "half"));
    rt = std::make_unique<dusk::Runtime>(config());
    for (const auto& e : std::filesystem::directory_iterator(dataDir))
        EXPECT_EQ(e.path().filename().string().find(".tmp-"), std::string::npos) << e.path();
    EXPECT_TRUE(Log::containsFragment(LogLevel::Info, "Removed 3 stale temporary files"));
}

TEST_F(SaveFile, DeleteWithoutAFileDoesNothing) {
    SaveLoad::DeleteProgress();
    EXPECT_TRUE(Log::lines().empty());
}

}  // namespace
}  // namespace duskline
