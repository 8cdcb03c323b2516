// Local services: logged requests, local ads with their countdowns and callbacks, and the
// usage-event file that never loses what it already held.
#include "engine/services/local_services.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <nlohmann/json.hpp>
#include <system_error>

#include "engine/core/files.h"
#include "engine/core/log.h"
#include "engine/services/file_url.h"

namespace dusk {
namespace {

namespace fs = std::filesystem;

// Exercises the local ads, usage events, links and quit request. A request for an ad shows it at
// once if nothing stands in the way, while countdowns and reward callbacks move on in pump, so the
// timed tests set their own clock and then pump. Usage events go to a file in a folder made for
// each test, which is read back to see what was kept. Much of the behaviour is visible only in the
// log, which is shared by the process and so is cleared before each test.
class LocalServicesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Log::clearLines();
        std::string pattern = (fs::temp_directory_path() / "duskline-svc-XXXXXX").string();
        // mkdtemp replaces the six X's in place, so it needs the string's own writable buffer, and
        // the final name is read from it afterwards.
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        folder = pattern;
    }
    void TearDown() override {
        // The hook is global. Left in place by a test that failed half way, it would break the
        // writes of the tests after it.
        setWriteFaultHook({});
        // With an error code a failed clean-up is ignored; without one remove_all would throw out
        // of TearDown.
        std::error_code ec;
        fs::remove_all(folder, ec);
    }

    // An unreadable file gives a marker text, so a failed comparison shows what happened instead
    // of the optional throwing.
    std::string readBack(const fs::path& path) { return readFile(path).value_or("<unreadable>"); }

    static std::size_t linesAt(LogLevel level) {
        std::size_t n = 0;
        for (const auto& line : Log::lines()) n += line.level == level;
        return n;
    }

    // A fixed clock, one second apart per call, so lines are predictable.
    LocalUsageStats::Clock clock() {
        // The first call gives the epoch plus 5 ms, 00:00:00.005, and the second 00:00:01.005. The
        // count lives in the fixture, so it runs on across the clocks of one test, and the fixture
        // must outlive them.
        return [this] {
            return std::chrono::system_clock::time_point{} + std::chrono::seconds(ticks++) +
                   std::chrono::milliseconds(5);
        };
    }

    fs::path folder;
    int ticks = 0;
};

TEST_F(LocalServicesTest, RewardedVideoCompletesOnlyWhenWatchedAndClosed) {
    double now = 0.0;
    LocalAdvertising ads([&] { return now; });
    ads.pump();
    std::vector<std::string> order;
    // The inner request is made while the first callback runs, inside pump. It must not be lost,
    // and it must not run its own callback in the same pump.
    ads.showRewardedVideo(2, [&] {
        order.push_back("first");
        // Asked for inside a completion: shown afterwards, never completed in this chain.
        ads.showRewardedVideo(3, [&] { order.push_back("second"); });
    });
    EXPECT_EQ(ads.showing().kind, AdShowing::Kind::RewardedVideo);
    // Half a second before the end. One more second below takes the clock half a second past it,
    // so the video may be closed for its reward.
    now = LocalAdvertising::kRewardedSeconds - 0.5;
    ads.pump();
    EXPECT_NEAR(ads.showing().secondsLeft, 0.5f, 1e-4f);
    now += 1.0;
    ads.pump();
    EXPECT_TRUE(order.empty()) << "the countdown ran out but the player has not closed it";
    ads.close();
    EXPECT_TRUE(order.empty()) << "the callback waits for the main thread's pump";
    ads.pump();
    EXPECT_EQ(order, std::vector<std::string>{"first"});
    // The first video had left the screen before its callback ran, so the inner request could take
    // its place.
    EXPECT_EQ(ads.showing().placement, 3);

    // The second one is closed early: it never pays.
    now += 1.0;
    ads.pump();
    ads.close();
    // Several pumps, so that a reward arriving late would show up in the list.
    for (int i = 0; i < 3; ++i) ads.pump();
    EXPECT_EQ(order, std::vector<std::string>{"first"});
    EXPECT_EQ(ads.showing().kind, AdShowing::Kind::None);
    // Closing early drops the request; it does not stay queued for a later pump.
    EXPECT_EQ(ads.pendingRewardedVideos(), 0u);
    EXPECT_TRUE(Log::contains(LogLevel::Info,
                              "Advertising: rewarded video at placement 3 "
                              "closed early, no reward"));
}

TEST_F(LocalServicesTest, FullScreenCardClosesItselfAndAdsCanBeTurnedOff) {
    double now = 0.0;
    LocalAdvertising ads([&] { return now; });
    // No wait after the start and none between ads, so what is dropped below is dropped for
    // another reason than time.
    ads.setPacing({0.0, 0.0});
    ads.pump();
    ads.showInterstitial(4);
    ads.showInterstitial(5);  // dropped: one at a time
    EXPECT_EQ(ads.showing().placement, 4);
    // Just past the card's time. Nobody calls close; the pump takes it down.
    now = LocalAdvertising::kFullScreenSeconds + 0.1;
    ads.pump();
    EXPECT_EQ(ads.showing().kind, AdShowing::Kind::None);

    ads.showBanner();
    EXPECT_TRUE(ads.bannerShown());
    int rewards = 0;
    ads.showRewardedVideo(1, [&] { ++rewards; });
    // Turning ads off takes the video away, so its reward is given as if it had been watched.
    ads.setEnabled(false);  // the video on screen is granted
    EXPECT_FALSE(ads.bannerShown());
    ads.showInterstitial(6);
    // With ads off a rewarded video is granted without being shown, while the full-screen request
    // before it simply has no effect. Together with the one above that makes two rewards.
    ads.showRewardedVideo(1, [&] { ++rewards; });
    EXPECT_EQ(ads.showing().kind, AdShowing::Kind::None);
    ads.pump();
    EXPECT_EQ(rewards, 2);
    ads.setEnabled(true);
    // The request for a banner outlives the time ads are off, so the screen need not ask again.
    EXPECT_TRUE(ads.bannerShown()) << "the screen still wants its banner";
}

// However often the game asks, the service shows no full-screen ad in the first minute and
// at most one every 90 seconds after that; what it drops it logs with the reason.
TEST_F(LocalServicesTest, FullScreenAdsArePacedOnTheClock) {
    struct Request {
        double at;
        const char* dropped;  // nullptr: shown
        bool cardOnScreen;
    };
    // Time is counted from the last card shown, not from the last request: 151 is allowed because
    // it is 90 s after 61, although 100 was dropped in between. Exactly 90 is enough, and the
    // logged seconds are rounded down: 240.5 - 151 = 89.5 is reported as 89.
    const Request requests[] = {
        {0, "0 s after the start, none in the first 60 s", false},
        {30, "30 s after the start, none in the first 60 s", false},
        {61, nullptr, true},
        {63, "another ad is on screen", true},  // the one of 61 still
        {100, "39 s after the last one, at most one per 90 s", false},
        {151, nullptr, true},
        {200, "49 s after the last one, at most one per 90 s", false},
        {240.5, "89 s after the last one, at most one per 90 s", false},
        {241, nullptr, true},
    };
    double now = 1000.0;  // the clock's zero is not the start: its first reading is
    LocalAdvertising ads([&] { return now; });
    ASSERT_EQ(ads.pacing().minInterval, 90.0);
    ASSERT_EQ(ads.pacing().startGrace, 60.0);
    for (const Request& r : requests) {
        SCOPED_TRACE(r.at);
        now = 1000.0 + r.at;
        // Pumped before the request so that a card whose time is up has gone. At 100 the reason is
        // then the 39 s since 61, not an ad on screen.
        ads.pump();
        // Cleared so that the line found below belongs to this request.
        Log::clearLines();
        ads.showInterstitial(3);
        EXPECT_EQ(ads.showing().kind == AdShowing::Kind::FullScreen, r.cardOnScreen);
        const std::string line = "Advertising: show full-screen ad at placement 3";
        EXPECT_TRUE(Log::contains(LogLevel::Info,
                                  r.dropped ? line + " (dropped: " + r.dropped + ")" : line))
            << Log::lines().back().text;
    }

    // Paced by the setting; a rewarded video the player asks for is never held back.
    ads.setPacing({10.0, 0.0});
    // Exactly the new minimum after the last card, which again is enough.
    now += 10.0;
    ads.pump();
    ads.showInterstitial(3);
    EXPECT_EQ(ads.showing().kind, AdShowing::Kind::FullScreen);
    ads.close();
    ads.showRewardedVideo(1, [] {});
    EXPECT_EQ(ads.showing().kind, AdShowing::Kind::RewardedVideo);
}

TEST_F(LocalServicesTest, AdRequestsAreLoggedAndBannerTracked) {
    LocalAdvertising ads;
    // With the default pacing the request at placement 7 would fall in the first minute and be
    // dropped.
    ads.setPacing({0.0, 0.0});
    ads.showBanner();
    EXPECT_TRUE(ads.bannerVisible());
    ads.showInterstitial(7);
    ads.hideBanner();
    EXPECT_FALSE(ads.bannerVisible());
    EXPECT_TRUE(Log::contains(LogLevel::Info, "Advertising: show banner"));
    EXPECT_TRUE(Log::contains(LogLevel::Info, "Advertising: show full-screen ad at placement 7"));
    EXPECT_TRUE(Log::contains(LogLevel::Info, "Advertising: hide banner"));
}

TEST_F(LocalServicesTest, UsageEventsAppendAfterExistingLines) {
    const fs::path file = folder / "events.jsonl";
    // A line left by an earlier run. It ends in a newline, so the new events follow it directly.
    const std::string old = R"({"event":"Old","parameter":"p","value":"v","time":"t"})"
                            "\n";
    ASSERT_FALSE(writeFileAtomic(file, old));

    LocalUsageStats stats(file, clock());
    stats.logEvent("LevelStart", "level", "4");
    // The quotes and the backslash would break the line if written as they are; the expected text
    // has them escaped.
    stats.logEvent("Say \"hi\"", "path", "a\\b");

    EXPECT_EQ(
        readBack(file),
        old +
            R"({"event":"LevelStart","parameter":"level","value":"4","time":"1970-01-01T00:00:00.005Z"})"
            "\n"
            R"({"event":"Say \"hi\"","parameter":"path","value":"a\\b","time":"1970-01-01T00:00:01.005Z"})"
            "\n");
    EXPECT_TRUE(Log::contains(LogLevel::Info, "Usage event: LevelStart (level = 4)"));
    // A good old line is taken without complaint.
    EXPECT_EQ(linesAt(LogLevel::Warning) + linesAt(LogLevel::Error), 0u);
}

// The file is bounded: past the rotation size it moves to events.jsonl.1 (the one older
// file, replaced each time) and a new one starts; an existing file far too big to read is
// moved aside unread.
TEST_F(LocalServicesTest, TheEventFileIsRotatedInsteadOfGrowingWithoutBound) {
    const fs::path file = folder / "events.jsonl", older = folder / "events.jsonl.1";
    LocalUsageStats stats(file, clock());
    const std::string value(100000, 'v');
    // A line is the 100000 bytes of value plus fewer than 100 for the rest, so 100100 is a little
    // more than it needs and this many events fit in one file.
    const int perFile = int(LocalUsageStats::kRotateBytes / 100100);
    // Three files' worth makes the file rotate at least twice, so the older file holding E0 has
    // itself been replaced.
    for (int i = 0; i < 3 * perFile; ++i) stats.logEvent("E" + std::to_string(i), "p", value);
    EXPECT_LE(fs::file_size(file), LocalUsageStats::kRotateBytes);
    EXPECT_LE(fs::file_size(older), LocalUsageStats::kRotateBytes);
    EXPECT_NE(readBack(file).find("\"E" + std::to_string(3 * perFile - 1) + "\""),
              std::string::npos);
    EXPECT_EQ(readBack(older).find("\"E0\""), std::string::npos) << "only one older file";

    // Growing the file this way gives it the size without the test writing that much text.
    fs::resize_file(file, kMaxPrefsFileBytes + 1);
    // A new object meets the file as a restarted game would, with nothing remembered about it.
    LocalUsageStats reopened(file, clock());
    reopened.logEvent("After", "p", "v");
    // The exact size shows that the file was moved whole, neither cut nor rewritten.
    EXPECT_EQ(fs::file_size(older), kMaxPrefsFileBytes + 1);
    EXPECT_NE(readBack(file).find("\"After\""), std::string::npos);
    EXPECT_LT(fs::file_size(file), 200u);
}

TEST_F(LocalServicesTest, EveryLineIsJsonEvenForInvalidUtf8) {
    const fs::path file = folder / "events.jsonl";
    LocalUsageStats stats(file);
    // 0xff cannot occur in UTF-8, and 0xc3 opens a two-byte character whose second byte is absent.
    stats.logEvent("Bad\xff", "name", "\xc3");
    const auto line = readBack(file);
    // With exceptions off, a bad line comes back as a discarded value and can be printed by the
    // assertion.
    const auto parsed = nlohmann::json::parse(line, nullptr, false);
    ASSERT_FALSE(parsed.is_discarded()) << line;
    // The event, parameter, value and time: the bad bytes cost none of the fields.
    EXPECT_EQ(parsed.size(), 4u);
}

TEST_F(LocalServicesTest, DamagedFileIsKeptAndReported) {
    struct Case {
        const char* name;
        std::string existing;
        std::string kept;  // what precedes the new line afterwards
        const char* warning;
    };
    const std::string good = R"({"event":"A","parameter":"p","value":"v","time":"t"})";
    // Damaged lines stay as they are, and a last line without a newline gets one so the new event
    // starts its own line. In the binary case [1] is valid JSON but no event, which makes two bad
    // lines. Its length is given as 4 because the zero byte would otherwise end the string.
    const Case cases[] = {
        {"garbage line", good + "\nnot json\n" + good + "\n", good + "\nnot json\n" + good + "\n",
         "(1 bad line, the first at line 2)"},
        {"torn last line", good + "\n{\"event\":\"B", good + "\n{\"event\":\"B\n",
         "(1 bad line, the first at line 2)"},
        {"binary", std::string("\x00\x01\xfe\n", 4) + "[1]\n",
         std::string("\x00\x01\xfe\n", 4) + "[1]\n", "(2 bad lines, the first at line 1)"},
        {"good without final newline", good, good + "\n", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Log::clearLines();
        const fs::path file = folder / (std::string(c.name) + ".jsonl");
        ASSERT_FALSE(writeFileAtomic(file, c.existing));
        LocalUsageStats stats(file, clock());
        stats.logEvent("E", "p", "1");
        const std::string content = readBack(file);
        ASSERT_EQ(content.substr(0, c.kept.size()), c.kept);
        // The rest of the file after the kept part must be the new event and nothing else, or it
        // would not parse as one value.
        const auto added = nlohmann::json::parse(content.substr(c.kept.size()), nullptr, false);
        EXPECT_EQ(added.value("event", ""), "E");
        if (c.warning) {
            EXPECT_TRUE(Log::containsFragment(LogLevel::Warning,
                                              file.string() + " is damaged " + c.warning));
        } else {
            EXPECT_FALSE(Log::containsFragment(LogLevel::Warning, "damaged"));
        }
    }
}

TEST_F(LocalServicesTest, UnreadableFileIsLeftAlone) {
    // A folder where the file should be: it can't be read, so it must not be replaced.
    const fs::path file = folder / "events.jsonl";
    fs::create_directory(file);
    // The file inside shows that the folder was not emptied or replaced on the way.
    fs::path inside = file / "keep.txt";
    ASSERT_FALSE(writeFileAtomic(inside, "x"));

    LocalUsageStats stats(file);
    stats.logEvent("E", "p", "1");
    stats.logEvent("F", "p", "2");

    EXPECT_TRUE(fs::is_directory(file));
    EXPECT_EQ(readBack(inside), "x");
    EXPECT_EQ(linesAt(LogLevel::Error), 1u);  // reported once, not per event
    EXPECT_TRUE(Log::containsFragment(LogLevel::Error, "could not read " + file.string()));
    // An event that cannot be saved still reaches the log.
    EXPECT_TRUE(Log::contains(LogLevel::Info, "Usage event: F (p = 2)"));
}

TEST_F(LocalServicesTest, FailedWriteKeepsOldFileAndRetriesWithNextEvent) {
    const fs::path file = folder / "events.jsonl";
    LocalUsageStats stats(file, clock());
    stats.logEvent("A", "p", "1");
    const std::string afterFirst = readBack(file);

    // Returning true makes that step fail. The rename is what puts the new content in the old
    // file's place, so until it succeeds the old file is untouched.
    setWriteFaultHook([](WriteStep step) { return step == WriteStep::Rename; });
    stats.logEvent("B", "p", "2");
    EXPECT_EQ(readBack(file), afterFirst);
    EXPECT_TRUE(Log::containsFragment(LogLevel::Error, "Usage event not saved: could not write"));

    setWriteFaultHook({});
    // B was kept in memory when its write failed, so the write for C carries both.
    stats.logEvent("C", "p", "3");
    const std::string content = readBack(file);
    EXPECT_EQ(content.substr(0, afterFirst.size()), afterFirst);
    EXPECT_NE(content.find(R"("event":"B")"), std::string::npos);
    EXPECT_NE(content.find(R"("event":"C")"), std::string::npos);
}

TEST_F(LocalServicesTest, LocalSetWritesIntoDataFolder) {
    // Neither folder exists yet; they have to be created before the first event can be saved.
    const fs::path data = folder / "not" / "yet";
    auto local = makeLocalServices(data);
    // Gives access to the objects `local` owns: what is opened through it shows up in
    // local->links. So `local` has to live as long as it is used.
    Services services = local->services();

    services.usageStats.logEvent("Start", "mode", "survival");
    EXPECT_NE(readBack(data / "events.jsonl").find(R"("event":"Start")"), std::string::npos);

    // Only the addresses the app allowed reach the system; every one is logged and kept.
    std::vector<std::string> forwarded;
    local->links.setForward([&](const std::string& url) { forwarded.push_back(url); },
                            {"file:///game/policy.txt"});
    services.links.open("https://example.org/a");
    services.links.open("file:///game/policy.txt");
    // Begins with the allowed address but is not equal to it. It is kept in the list of opened
    // links and not passed on, so the whole address is compared.
    services.links.open("file:///game/policy.txt; rm -rf ~");
    EXPECT_EQ(local->links.opened(),
              (std::vector<std::string>{"https://example.org/a", "file:///game/policy.txt",
                                        "file:///game/policy.txt; rm -rf ~"}));
    EXPECT_EQ(forwarded, std::vector<std::string>{"file:///game/policy.txt"});
    EXPECT_TRUE(Log::contains(LogLevel::Info, "Open link: https://example.org/a"));
    EXPECT_TRUE(Log::contains(
        LogLevel::Info,
        "Link not opened: this build opens only its own pages (https://example.org/a)"));

    EXPECT_FALSE(services.appQuit.quitRequested());
    // Only records the request; the process runs on and the flag is there for the app to read.
    services.appQuit.quit();
    EXPECT_TRUE(services.appQuit.quitRequested());
    EXPECT_TRUE(Log::contains(LogLevel::Info, "Quit requested"));
}

TEST(FileUrl, AbsoluteNormalisedAndEscaped) {
    // The dot steps are resolved and the space becomes %20.
    EXPECT_EQ(fileUrl("/opt/dusk line/./assets/../assets/policy/privacy.txt"),
              "file:///opt/dusk%20line/assets/policy/privacy.txt");
    // A bare # or ? would start a fragment or a query and cut the path short, and a bare % would
    // be read as the start of an escape. The slashes stay, as they separate the folders.
    EXPECT_EQ(fileUrl("/a/b#c?d%e&f'g\"h;i"), "file:///a/b%23c%3Fd%25e%26f%27g%22h%3Bi");
    // A relative path is made absolute, and where it starts depends on where the test runs, so
    // just the scheme and the end are compared.
    const std::string relative = fileUrl("policy/privacy.txt");
    EXPECT_EQ(relative.rfind("file:///", 0), 0u) << relative;
    EXPECT_NE(relative.find("/policy/privacy.txt"), std::string::npos);
}

}  // namespace
}  // namespace dusk
