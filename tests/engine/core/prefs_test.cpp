// Tests of the preference store: defaults, file round trip with odd keys and exact floats,
// damaged files, and when (and how safely) it writes.
#include "engine/core/prefs.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <bit>
#include <cmath>
#include <limits>
#include <random>

#include "engine/core/files.h"
#include "engine/core/log.h"

namespace dusk {
namespace {

namespace fs = std::filesystem;

// Runs the preference store against real files in a folder made for each test. Most tests follow
// one path: open() reads the file, the setters change values in memory, flushIfChanged() writes
// them out, and a fresh store or a raw read shows what reached the disk. The write fault hook
// serves both to count writes and to make them fail. The hook and the log lines are shared by the
// whole process, so the fixture resets them around each test.
class PrefsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The process id and the test name keep tests that run at the same time in different
        // processes out of each other's folder.
        folder = fs::temp_directory_path() /
                 ("dusk-prefs-test-" + std::to_string(::getpid()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A run that died may have left a folder of the same name behind.
        fs::remove_all(folder);
        fs::create_directories(folder);
        file = folder / "prefs.txt";
        Log::clearLines();
    }
    void TearDown() override {
        // The counting hook holds a pointer to this fixture, so it must be gone before the fixture
        // is. A hook that fails writes would otherwise also reach into later tests.
        setWriteFaultHook({});
        fs::remove_all(folder);
    }

    // Drops any hook first, so that preparing a file is neither counted nor made to fail. A test
    // that counts must therefore call countWrites() after this.
    void writeRaw(const std::string& content) {
        setWriteFaultHook({});
        ASSERT_EQ(writeFileAtomic(file, content), std::nullopt);
    }

    // Counts the atomic writes that start from now on.
    void countWrites() {
        // An atomic write passes the CreateTemp step once, so counting that step counts writes.
        // Returning false lets the step go ahead.
        setWriteFaultHook([this](WriteStep step) {
            if (step == WriteStep::CreateTemp) ++writes;
            return false;
        });
    }

    std::size_t warnings() const {
        std::size_t n = 0;
        for (const LogLine& line : Log::lines()) n += line.level == LogLevel::Warning;
        return n;
    }

    fs::path folder;
    fs::path file;
    // Not reset by countWrites(), which only adds to it; each test gets a new fixture and so
    // starts at 0.
    int writes = 0;
};

TEST_F(PrefsTest, AbsentKeysReadZeroAndIntsAndFloatsAreSeparate) {
    PrefStore store;
    EXPECT_TRUE(store.open(file));  // no file yet: empty, and not an error
    EXPECT_EQ(store.getInt("volume"), 0);
    EXPECT_EQ(store.getFloat("volume"), 0.0f);
    // Reading an absent key must not create it, or a mere look would cause a write.
    EXPECT_FALSE(store.changed());

    store.setInt("volume", 3);
    store.setFloat("volume", 0.25f);
    EXPECT_EQ(store.getInt("volume"), 3);
    EXPECT_EQ(store.getFloat("volume"), 0.25f);
    EXPECT_EQ(store.getInt("other"), 0);
    EXPECT_TRUE(Log::lines().empty());

    PrefStore memoryOnly;  // never opened: keeps values, writes nothing
    memoryOnly.setInt("a", 1);
    EXPECT_EQ(memoryOnly.flushIfChanged(), std::nullopt);
    EXPECT_EQ(memoryOnly.getInt("a"), 1);
}

TEST_F(PrefsTest, OddKeysRoundTripThroughTheFile) {
    // Tabs separate the fields of the format, line ends close its lines and backslashes start its
    // escapes, so keys holding these are the ones that could break it. The key with a NUL needs
    // its length given (3 + 1 + 4 = 8), as the constructor would otherwise stop at that byte.
    const std::string keys[] = {"plain",
                                "with space",
                                "tab\there",
                                "new\nline",
                                "carriage\rreturn",
                                "back\\slash",
                                "\\t looks like an escape",
                                "=",
                                "a=b",
                                "ünïcødé 東京 🌆",
                                "",
                                std::string("nul\0byte", 8),
                                "\x01\x1f\x7f",
                                "\xff\xfe not utf-8"};
    {
        PrefStore store;
        ASSERT_TRUE(store.open(file));
        int i = 0;
        // The third key gets 3 and 3.5, and so on, so a mix-up between keys or between the two
        // kinds would show. Halves are exact in a float.
        for (const std::string& key : keys) {
            store.setInt(key, ++i);
            store.setFloat(key, i + 0.5f);
        }
        ASSERT_EQ(store.flushIfChanged(), std::nullopt);
        EXPECT_FALSE(store.changed());
    }
    PrefStore reread;
    ASSERT_TRUE(reread.open(file));
    int i = 0;
    for (const std::string& key : keys) {
        ++i;
        EXPECT_EQ(reread.getInt(key), i) << "key " << i;
        EXPECT_EQ(reread.getFloat(key), i + 0.5f) << "key " << i;
    }
    EXPECT_EQ(warnings(), 0u);
}

TEST_F(PrefsTest, NumbersReadBackBitExact) {
    using Float = std::numeric_limits<float>;
    using Int = std::numeric_limits<std::int32_t>;
    // Values that a careless conversion to text loses: the sign of zero, the float next to 1, the
    // smallest subnormal, the largest values and the infinities.
    const float floats[] = {0.1f,
                            -0.0f,
                            1.0f / 3.0f,
                            std::nextafter(1.0f, 2.0f),
                            Float::min(),
                            Float::denorm_min(),
                            Float::max(),
                            -Float::max(),
                            Float::infinity(),
                            -Float::infinity(),
                            3.14159265f,
                            -123456.789f};
    const std::int32_t ints[] = {Int::min(), Int::max(), -1, 0};
    {
        PrefStore store;
        ASSERT_TRUE(store.open(file));
        for (std::size_t i = 0; i < std::size(floats); ++i) {
            store.setFloat("f" + std::to_string(i), floats[i]);
        }
        for (std::size_t i = 0; i < std::size(ints); ++i)
            store.setInt("i" + std::to_string(i), ints[i]);
        // Kept out of the array because its bits are not compared: it only has to come back as
        // some NaN.
        store.setFloat("nan", Float::quiet_NaN());
        ASSERT_EQ(store.flushIfChanged(), std::nullopt);
    }
    PrefStore reread;
    ASSERT_TRUE(reread.open(file));
    for (std::size_t i = 0; i < std::size(floats); ++i) {
        // Compared as bits because == holds between 0.0f and -0.0f and would hide a lost sign.
        EXPECT_EQ(std::bit_cast<std::uint32_t>(reread.getFloat("f" + std::to_string(i))),
                  std::bit_cast<std::uint32_t>(floats[i]))
            << floats[i];
    }
    for (std::size_t i = 0; i < std::size(ints); ++i) {
        EXPECT_EQ(reread.getInt("i" + std::to_string(i)), ints[i]);
    }
    EXPECT_TRUE(std::isnan(reread.getFloat("nan")));
    EXPECT_EQ(warnings(), 0u);
}

// Each case puts one bad line between (or after) good ones: the good lines are kept, the bad
// one is reported once with its line number, and the file is left as it was.
TEST_F(PrefsTest, DamagedFileIsReadAsFarAsValid) {
    struct Case {
        const char* what;
        std::string line;
    };
    // The bad lines use the keys "key" and "bad", which the check expects to read 0 afterwards.
    // 2147483648 is one past the largest 32-bit signed integer, so it has to be refused and not
    // wrapped or clamped. The last entry gives its length because it starts with a NUL.
    const Case middle[] = {
        {"no tabs", "garbage"},
        {"two fields", "int\tkey"},
        {"four fields", "int\tkey\t1\t2"},
        {"unknown kind", "bool\tkey\t1"},
        {"letters for an int", "int\tkey\tabc"},
        {"trailing junk after an int", "int\tkey\t12x"},
        {"int out of range", "int\tkey\t2147483648"},
        {"empty value", "int\tkey\t"},
        {"leading space", "int\tkey\t 1"},
        {"two dots", "float\tkey\t1.5.2"},
        {"float out of range", "float\tkey\t1e999"},
        {"unknown escape", "int\tbad\\q\t1"},
        {"cut escape", "int\tbad\\x4\t1"},
        {"backslash at the end", "int\tbad\\\t1"},
        {"raw control byte in a key", "int\tbad\x01key\t1"},
        {"binary junk", std::string("\x00\xff\x13\x80\t\t\x01junk", 11)},
    };
    const std::string before = "int\tgood\t7\n";
    const std::string after = "float\tafter\t2.5\n";
    auto check = [&](const std::string& content, int badLine, bool afterKept) {
        writeRaw(content);
        Log::clearLines();
        // Has to come after writeRaw(), which clears the hook.
        countWrites();
        PrefStore store;
        EXPECT_TRUE(store.open(file));
        EXPECT_EQ(store.getInt("good"), 7);
        EXPECT_EQ(store.getFloat("after"), afterKept ? 2.5f : 0.0f);
        EXPECT_EQ(store.getInt("key"), 0);
        EXPECT_EQ(store.getInt("bad"), 0);
        EXPECT_EQ(warnings(), 1u);
        EXPECT_TRUE(Log::containsFragment(LogLevel::Warning,
                                          file.string() + " line " + std::to_string(badLine)));
        // Dropping a bad line while reading does not count as a change, so a flush leaves the
        // damaged file byte for byte as it was.
        EXPECT_EQ(store.flushIfChanged(), std::nullopt);
        EXPECT_EQ(writes, 0);
        EXPECT_EQ(readFile(file), content);
    };
    for (const Case& c : middle) {
        SCOPED_TRACE(c.what);
        check(before + c.line + "\n" + after, 2, true);
    }
    // A last line without its line end was cut off, even when what is left looks valid.
    for (const char* cut : {"int\tkey\t12", "int\tke", "flo"}) {
        SCOPED_TRACE(cut);
        // What is left of "int key 12" could be the start of 1234, so the key has to read 0 and
        // not 12.
        check(before + after + cut, 3, true);
    }
    {
        SCOPED_TRACE("blank and CRLF lines are fine");
        writeRaw("\nint\tgood\t7\r\n\nfloat\tafter\t2.5\r\n");
        Log::clearLines();
        PrefStore store;
        EXPECT_TRUE(store.open(file));
        EXPECT_EQ(store.getInt("good"), 7);
        EXPECT_EQ(store.getFloat("after"), 2.5f);
        EXPECT_EQ(warnings(), 0u);
    }
}

TEST_F(PrefsTest, SettingReplacesADamagedFileWithAValidOne) {
    writeRaw("int\tgood\t7\n\x01\x02 junk\nfloat\tafter\t2.5\n");
    PrefStore store;
    ASSERT_TRUE(store.open(file));
    store.setInt("new", 1);
    // The flush writes the whole store, which holds the values of the good lines and the new one.
    // The junk never got into it and so disappears from the file.
    ASSERT_EQ(store.flushIfChanged(), std::nullopt);

    Log::clearLines();
    PrefStore reread;
    ASSERT_TRUE(reread.open(file));
    EXPECT_EQ(warnings(), 0u);
    EXPECT_EQ(reread.getInt("good"), 7);
    EXPECT_EQ(reread.getFloat("after"), 2.5f);
    EXPECT_EQ(reread.getInt("new"), 1);
}

// Random bytes rich in the characters the format cares about: never a crash or an exception.
TEST_F(PrefsTest, RandomJunkNeverBreaksLoading) {
    // Contains the letters of "int" and "float", digits, tabs and line ends, so that some junk
    // comes close to a real line. The NUL is added as a char because inside the literal it would
    // end the string.
    const std::string alphabet = std::string("\t\n\r\\x0123456789abcdefintloa.-+eE \xff") + '\0';
    // The fixed seed gives the same 300 files in every run, so a failure can be repeated.
    std::mt19937 pick(7);
    for (int round = 0; round < 300; ++round) {
        // Lengths run from 0 to 199.
        std::string junk(pick() % 200, ' ');
        for (char& c : junk) c = alphabet[pick() % alphabet.size()];
        writeRaw(junk);
        PrefStore store;
        // Damaged content still counts as opened; false is for a file that can not be read.
        EXPECT_TRUE(store.open(file));
    }
}

TEST_F(PrefsTest, WritesOnlyWhenSomethingChanged) {
    PrefStore store;
    ASSERT_TRUE(store.open(file));
    countWrites();
    EXPECT_EQ(store.flushIfChanged(), std::nullopt);
    EXPECT_EQ(writes, 0);
    // A flush with nothing to say does not even create the file.
    EXPECT_FALSE(fs::exists(file));

    store.setInt("volume", 3);
    store.setFloat("gamma", 1.5f);
    EXPECT_EQ(store.flushIfChanged(), std::nullopt);
    EXPECT_EQ(writes, 1);
    EXPECT_EQ(store.flushIfChanged(), std::nullopt);
    store.setInt("volume", 3);  // same values: nothing to write
    store.setFloat("gamma", 1.5f);
    EXPECT_FALSE(store.changed());
    EXPECT_EQ(store.flushIfChanged(), std::nullopt);
    EXPECT_EQ(writes, 1);

    store.setFloat("gamma", 0.0f);
    EXPECT_EQ(store.flushIfChanged(), std::nullopt);
    store.setFloat("gamma", -0.0f);  // equal to 0 as a number, but stored differently
    EXPECT_TRUE(store.changed());
    EXPECT_EQ(store.flushIfChanged(), std::nullopt);
    // The first pair of values made write 1, the change to 0.0f write 2 and the change to -0.0f
    // write 3.
    EXPECT_EQ(writes, 3);

    store.clear();
    EXPECT_EQ(store.getInt("volume"), 0);
    EXPECT_EQ(store.flushIfChanged(), std::nullopt);
    EXPECT_EQ(writes, 4);
    // Clearing leaves an empty file behind and does not delete it.
    EXPECT_EQ(readFile(file), "");
    store.clear();  // already empty: no change
    EXPECT_FALSE(store.changed());
}

TEST_F(PrefsTest, WriteFailureIsReportedOnceAndRetried) {
    writeRaw("int\tvolume\t3\n");
    PrefStore store;
    ASSERT_TRUE(store.open(file));
    store.setInt("volume", 4);
    // Failing at the rename means the new content never takes the place of the old, which is why
    // the file still holds 3 below.
    setWriteFaultHook([](WriteStep step) { return step == WriteStep::Rename; });
    // Every attempt returns the error to its caller, but only one line reaches the log. A store
    // that is flushed again and again would otherwise fill it.
    for (int attempt = 0; attempt < 3; ++attempt) {
        std::optional<std::string> error = store.flushIfChanged();
        ASSERT_TRUE(error);
        EXPECT_NE(error->find(file.string()), std::string::npos) << *error;
        // Staying changed is what makes the next flush try again.
        EXPECT_TRUE(store.changed());
    }
    std::size_t errors = 0;
    for (const LogLine& line : Log::lines()) {
        if (line.level == LogLevel::Error) {
            ++errors;
            EXPECT_NE(line.text.find(file.string()), std::string::npos) << line.text;
        }
    }
    EXPECT_EQ(errors, 1u);
    EXPECT_EQ(readFile(file), "int\tvolume\t3\n");

    setWriteFaultHook({});
    // Nothing was set since the failures, so this write comes from the change still pending.
    EXPECT_EQ(store.flushIfChanged(), std::nullopt);
    EXPECT_EQ(readFile(file), "int\tvolume\t4\n");
}

TEST_F(PrefsTest, UnreadableFileIsReportedAndLeftAlone) {
    // A folder can not be read as a file whatever rights the test runs with, which withdrawn
    // permissions would not ensure.
    fs::create_directories(file);  // a folder where the file should be
    PrefStore store;
    EXPECT_FALSE(store.open(file));
    EXPECT_TRUE(Log::containsFragment(LogLevel::Error, file.string()));
    // The store goes on working in memory after a failed open.
    store.setInt("volume", 4);
    EXPECT_EQ(store.getInt("volume"), 4);
    // A file can not take the place of the folder, so the pending change has to come back as an
    // error and the folder has to stay.
    std::optional<std::string> error = store.flushIfChanged();
    ASSERT_TRUE(error);
    EXPECT_NE(error->find(file.string()), std::string::npos) << *error;
    EXPECT_TRUE(fs::is_directory(file));
}

// No real preference file comes near the limit: a bigger one is damage, read as nothing,
// and the next change writes a valid file over it.
TEST_F(PrefsTest, AnOversizedFileIsRefusedAsDamaged) {
    // The result is an optional error, so false means that the write succeeded.
    ASSERT_FALSE(writeFileAtomic(file, "int\tvolume\t3\n"));
    // Growing the file adds zero bytes behind a line that is still valid. Reading 0 for "volume"
    // thus shows that the whole file was refused, not read as far as it was good.
    fs::resize_file(file, kMaxPrefsFileBytes + 1);
    PrefStore store;
    // Logged as an error, yet still opened, unlike the folder above: the store starts empty and
    // may write over the file.
    EXPECT_TRUE(store.open(file));
    EXPECT_TRUE(Log::containsFragment(LogLevel::Error, file.string() + " holds"));
    EXPECT_EQ(store.getInt("volume"), 0);
    store.setInt("volume", 5);
    EXPECT_FALSE(store.flushIfChanged());
    EXPECT_EQ(readFile(file), "int\tvolume\t5\n");
}

}  // namespace
}  // namespace dusk
