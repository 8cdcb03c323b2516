// Tests of the atomic file write and whole-file read: injected failures at every step,
// permissions, errors that name the path, and a writer killed mid-write.
#include "engine/core/files.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <random>
#include <thread>
#include <vector>

#include "tests/support/runtime_fixture.h"

namespace dusk {
namespace {

namespace fs = std::filesystem;

// Gives each test an empty folder of its own and one target path in it. The tests write through
// put(), inject failures through the write hook, and use folderEntries() to see whether a
// temporary file was left beside the target.
class FilesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The process id and the test name keep runs in parallel from sharing a folder.
        folder = fs::temp_directory_path() /
                 ("dusk-files-test-" + std::to_string(::getpid()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Process ids come round again, so a folder left by an earlier run that was cut short may
        // have this very name.
        fs::remove_all(folder);
        fs::create_directories(folder);
        target = folder / "settings.txt";
    }
    void TearDown() override {
        // The hook outlives the test body, and some hooks capture locals by reference. Clearing it
        // here also covers tests that stop early at a failed ASSERT.
        setWriteFaultHook({});
        fs::remove_all(folder);
    }

    // writeFileAtomic returns an error text or nullopt, so nullopt is success. A failed ASSERT in
    // here ends only this helper; the calling test runs on, marked as failed.
    void put(const std::string& content) {
        ASSERT_EQ(writeFileAtomic(target, content), std::nullopt);
    }

    // Directory order is unspecified and the names are not sorted, so comparing the result with a
    // list is reliable only while one entry is expected.
    std::vector<std::string> folderEntries() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder)) {
            names.push_back(entry.path().filename().string());
        }
        return names;
    }

    fs::path folder;
    fs::path target;
};

TEST_F(FilesTest, HookSeesEveryStepInOrder) {
    std::vector<WriteStep> seen;
    // Returning false lets the step go ahead, so this hook only records and the write completes as
    // usual.
    setWriteFaultHook([&](WriteStep step) {
        seen.push_back(step);
        return false;
    });
    put("x");
    EXPECT_EQ(seen, (std::vector<WriteStep>{WriteStep::CheckTarget, WriteStep::CreateTemp,
                                            WriteStep::Write, WriteStep::SyncFile,
                                            WriteStep::Rename, WriteStep::SyncFolder}));
}

TEST_F(FilesTest, FailureBeforeRenameKeepsOldFileAndRemovesTemp) {
    // Pairs a step to fail with the words its error must contain. SyncFolder is not in the table
    // because it comes after the rename, when the old content is already replaced; the next test
    // covers it.
    struct Case {
        WriteStep step;
        const char* named;
    };
    const Case cases[] = {{WriteStep::CheckTarget, "checking the file it replaces"},
                          {WriteStep::CreateTemp, "creating the temporary file"},
                          {WriteStep::Write, "writing"},
                          {WriteStep::SyncFile, "syncing the temporary file"},
                          {WriteStep::Rename, "renaming"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.named);
        // Each round starts again from the old content. This write passes through the hook too, so
        // it works only because the previous round cleared it.
        put("old content");
        // Returning true makes exactly the step under test fail.
        setWriteFaultHook([&](WriteStep step) { return step == c.step; });
        std::optional<std::string> error = writeFileAtomic(target, "new content");
        setWriteFaultHook({});
        ASSERT_TRUE(error);
        EXPECT_NE(error->find(target.string()), std::string::npos) << *error;
        EXPECT_NE(error->find(c.named), std::string::npos) << *error;
        EXPECT_EQ(readFile(target), "old content");
        // Having settings.txt alone in the folder shows that the failed write took its temporary
        // file away.
        EXPECT_EQ(folderEntries(), std::vector<std::string>{"settings.txt"});
    }
}

// The folder sync follows the rename, so an error from this step does not mean the old content is
// still there: the write returns an error while readers already see the new file.
TEST_F(FilesTest, FolderSyncFailureIsReportedWithTheNewFileInPlace) {
    put("old content");
    setWriteFaultHook([](WriteStep step) { return step == WriteStep::SyncFolder; });
    std::optional<std::string> error = writeFileAtomic(target, "new content");
    ASSERT_TRUE(error);
    EXPECT_NE(error->find(target.string()), std::string::npos) << *error;
    EXPECT_NE(error->find("syncing the folder"), std::string::npos) << *error;
    EXPECT_EQ(readFile(target), "new content");
    EXPECT_EQ(folderEntries(), std::vector<std::string>{"settings.txt"});
}

TEST_F(FilesTest, WriteCreatesOrReplacesWithExactBytes) {
    std::string big(3 * 1024 * 1024 + 7, '\0');
    // 131 and 251 share no factor, so the bytes repeat only every 251 positions: 0, 131, 11, 142
    // and so on. A block lost or written twice at a power-of-two size would shift the pattern and
    // show up in the comparison.
    for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 131 % 251);
    // The explicit length 10 keeps the nul and the six letters after it; without it the string
    // would end at "nul". The empty content must read back as an empty string, which differs from
    // the nullopt of a failed read.
    const std::string contents[] = {"first", "", std::string("nul\0inside", 10), big, "last"};
    for (const std::string& content : contents) {
        put(content);
        EXPECT_EQ(readFile(target), content);
    }
    EXPECT_EQ(folderEntries(), std::vector<std::string>{"settings.txt"});
}

// The replacing file is a new one, so the narrowed mode survives only if the write carries it over
// from the file it replaces.
TEST_F(FilesTest, RewriteKeepsPermissions) {
    put("v1");
    fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write);
    put("v2");
    EXPECT_EQ(fs::status(target).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
}

TEST_F(FilesTest, ErrorsNameThePath) {
    const fs::path missing = folder / "no-such-folder" / "settings.txt";
    std::optional<std::string> writeError = writeFileAtomic(missing, "x");
    ASSERT_TRUE(writeError);
    EXPECT_NE(writeError->find(missing.string()), std::string::npos) << *writeError;
    EXPECT_NE(writeError->find("No such file"), std::string::npos) << *writeError;

    // One path does not exist and the other is a folder; both must give nullopt and an error with
    // the path in it.
    for (const fs::path& unreadable : {missing, folder}) {
        std::string error;
        EXPECT_EQ(readFile(unreadable, &error), std::nullopt);
        EXPECT_NE(error.find(unreadable.string()), std::string::npos) << error;
    }
    EXPECT_EQ(readFile(missing), std::nullopt);  // the error pointer is optional
}

TEST_F(FilesTest, ReadsAboveTheLimitAreRefusedWithoutReadingOn) {
    // The limit is inclusive: 1000 bytes pass with a limit of 1000 and are refused with 999. The
    // reason tells a file that is too large from one that can't be read at all.
    put(std::string(1000, 'x'));
    ReadFailure why = ReadFailure::None;
    std::string error;
    EXPECT_EQ(readFile(target, &error, 1000, &why), std::string(1000, 'x'));
    EXPECT_EQ(why, ReadFailure::None);
    EXPECT_EQ(readFile(target, &error, 999, &why), std::nullopt);
    EXPECT_EQ(why, ReadFailure::TooLarge);
    EXPECT_NE(error.find(target.string() + " holds 1000 bytes"), std::string::npos) << error;
    EXPECT_EQ(readFile(folder / "none", &error, 10, &why), std::nullopt);
    EXPECT_EQ(why, ReadFailure::Unreadable);
}

// What is no regular file is named and left alone by reads and writes: a FIFO without a
// writer does not block, a device is not read on and on, a folder is not replaced.
TEST_F(FilesTest, FifosDevicesAndFoldersAreToldAboutAndLeftAlone) {
    const fs::path fifo = folder / "fifo", sub = folder / "sub", device = folder / "device";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    fs::create_directories(sub / "inside");
    // The device is reached through a link, so the kind check has to follow links. /dev/zero never
    // reports an end, and the read below sets no size limit, so only the kind check can stop it.
    fs::create_symlink("/dev/zero", device);
    struct Case {
        fs::path path;
        const char* kind;
        fs::file_type stays;
    } cases[] = {
        {fifo, "a FIFO", fs::file_type::fifo},
        {device, "a device", fs::file_type::character},
        {sub, "a folder", fs::file_type::directory},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        std::string error;
        ReadFailure why = ReadFailure::None;
        EXPECT_EQ(readFile(c.path, &error, kNoSizeLimit, &why), std::nullopt);
        EXPECT_EQ(why, ReadFailure::Unreadable);
        EXPECT_NE(error.find(c.path.string()), std::string::npos) << error;
        EXPECT_NE(error.find(std::string("it is ") + c.kind), std::string::npos) << error;

        WriteFailure failure;
        auto written = writeFileAtomic(c.path, "new", &failure);
        ASSERT_TRUE(written);
        EXPECT_NE(written->find(c.path.string()), std::string::npos) << *written;
        EXPECT_NE(written->find(std::string("it is ") + c.kind), std::string::npos) << *written;
        EXPECT_EQ(failure.step, WriteStep::CheckTarget);
        // fs::status follows links, so for the device this looks at /dev/zero itself; the
        // is_symlink check after the loop covers the link.
        EXPECT_EQ(fs::status(c.path).type(), c.stays);
    }
    EXPECT_TRUE(fs::is_symlink(device));
    EXPECT_TRUE(fs::exists(sub / "inside"));
}

// A write through a symbolic link writes the file the link names: the link stays a link,
// the target keeps its mode; a new file gets 0644; a file made read-only is not replaced.
TEST_F(FilesTest, WritesGoThroughLinksAndKeepOrSetTheMode) {
    // The mask takes bits away from the mode of newly created files, so it is pinned for the 0644
    // expected below and put back at the end, as it belongs to the whole process.
    const mode_t oldMask = ::umask(022);
    fs::create_directories(folder / "real");
    const fs::path real = folder / "real" / "save.json";
    ASSERT_EQ(writeFileAtomic(real, "old"), std::nullopt);
    fs::permissions(real, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    fs::create_symlink("real/save.json", folder / "relative");  // read from its own folder
    fs::create_symlink(folder / "relative", folder / "chain");  // a link to a link
    for (const char* name : {"relative", "chain"}) {
        SCOPED_TRACE(name);
        const fs::path link = folder / name;
        ASSERT_EQ(writeFileAtomic(link, std::string("via ") + name), std::nullopt);
        EXPECT_TRUE(fs::is_symlink(link));
        EXPECT_EQ(readFile(real), std::string("via ") + name);
        EXPECT_EQ(fs::status(real).permissions() & fs::perms::all,
                  fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    }
    // The real file's folder must hold nothing else, so no temporary file stayed behind there
    // after the writes through the links.
    std::vector<std::string> beside;
    for (const auto& e : fs::directory_iterator(folder / "real"))
        beside.push_back(e.path().filename().string());
    EXPECT_EQ(beside, std::vector<std::string>{"save.json"});

    // A link to nothing yet makes its target, as a new file.
    fs::create_symlink("made.json", folder / "dangling");
    ASSERT_EQ(writeFileAtomic(folder / "dangling", "new"), std::nullopt);
    EXPECT_TRUE(fs::is_symlink(folder / "dangling"));
    EXPECT_EQ(readFile(folder / "made.json"), "new");
    EXPECT_EQ(fs::status(folder / "made.json").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                  fs::perms::others_read);

    // A loop of links ends nowhere.
    fs::create_symlink("loop-b", folder / "loop-a");
    // Each link names the other, so following them has to end in an error and not go on forever.
    fs::create_symlink("loop-a", folder / "loop-b");
    auto looped = writeFileAtomic(folder / "loop-a", "x");
    ASSERT_TRUE(looped);
    EXPECT_NE(looped->find("loop-a"), std::string::npos) << *looped;

    // Read-only on purpose: kept as it is, and said so.
    fs::permissions(real, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    WriteFailure failure;
    // The mode that counts is that of the file at the end of the chain. A rename needs write
    // permission on the folder only, so the system would not refuse this by itself; the check of
    // the target has to.
    auto refused = writeFileAtomic(folder / "chain", "over", &failure);
    ASSERT_TRUE(refused);
    EXPECT_NE(refused->find("read-only (mode 0444)"), std::string::npos) << *refused;
    EXPECT_EQ(failure.step, WriteStep::CheckTarget);
    EXPECT_EQ(failure.error, EACCES);
    EXPECT_EQ(readFile(real), "via chain");
    ::umask(oldMask);
}

// Only files of the temporary pattern go, and only when their writer is gone or they are
// old; a live writer's file and everything else stay.
TEST_F(FilesTest, StaleTemporaryFilesOfDeadOrOldWritersAreRemoved) {
    // A child that has exited provides a process id with no writer behind it. It must be waited
    // for first, since an unreaped child still holds its id. _exit keeps it from running the test
    // program's own cleanup.
    pid_t gone = ::fork();
    if (gone == 0) ::_exit(0);
    ASSERT_EQ(::waitpid(gone, nullptr, 0), gone);
    const std::string dead = std::to_string(gone), live = std::to_string(::getpid());
    // A name matches when it has a leading dot, a base name, ".tmp-", a numeric process id, a dash
    // and a number. The cases that stay each miss one part, except the fresh file of this live
    // process.
    struct Case {
        std::string name;
        bool stays;
        bool old = false;
    } cases[] = {
        {".SavedGame.json.tmp-" + dead + "-0", false},
        {".prefs.txt.tmp-" + dead + "-12", false},
        {".prefs.txt.tmp-" + live + "-3", true},
        {".events.jsonl.tmp-" + live + "-4", false, true},
        {"SavedGame.json.tmp-" + dead + "-0", true},  // not hidden: not ours
        {".SavedGame.json.tmp-" + dead, true},
        {".SavedGame.json.tmp-x" + dead + "-1", true},
        {".tmp-" + dead + "-1", true},
        {"SavedGame.json", true},
    };
    for (const Case& c : cases) {
        std::ofstream(folder / c.name) << "half";
        if (c.old)
            fs::last_write_time(folder / c.name,
                                fs::file_time_type::clock::now() - std::chrono::hours(2));
    }
    // Three go: the two of the dead writer and the live writer's file set back two hours.
    EXPECT_EQ(removeStaleTempFiles(folder), 3);
    for (const Case& c : cases) EXPECT_EQ(fs::exists(folder / c.name), c.stays) << c.name;
    EXPECT_EQ(removeStaleTempFiles(folder / "missing"), 0);
}

// A writer killed with SIGKILL at a random moment never leaves a mixed or partial file.
TEST_F(FilesTest, KilledWriterLeavesOneCompleteVersion) {
    // Each version is 65546 bytes: 65536 letters and a ten-byte ending. Differing letters reveal a
    // mix and the ending reveals a cut.
    const std::string versionA = std::string(64 * 1024, 'A') + "\nend of A\n";
    const std::string versionB = std::string(64 * 1024, 'B') + "\nend of B\n";
    put(versionA);
    std::mt19937 pick(12345);
    for (int round = 0; round < 12; ++round) {
        ASSERT_NO_FATAL_FAILURE(test::killMidway(
            [&](int readyFd) {
                // Writes B and A in turn until killed, starting with B. A returned error text
                // counts as true, so exit code 1 means a failed write. The ready byte is sent
                // once, after the first complete write.
                for (unsigned i = 0;; ++i) {
                    if (writeFileAtomic(target, i % 2 ? versionA : versionB)) ::_exit(1);
                    if (i == 0 && ::write(readyFd, "!", 1) != 1) ::_exit(2);
                }
            },
            pick, 20000));

        // Only the target is checked: a killed process can't clean up, so its temporary file may
        // remain in the folder.
        std::optional<std::string> content = readFile(target);
        ASSERT_TRUE(content);
        ASSERT_TRUE(*content == versionA || *content == versionB)
            << "round " << round << ": " << content->size() << " bytes, starting with "
            << content->substr(0, 1);
    }
}

}  // namespace
}  // namespace dusk
