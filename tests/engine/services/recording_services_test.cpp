// The recording double: every call in order, and rewarded videos completed or skipped
// only when the test says so.
#include "engine/services/recording_services.h"

#include <gtest/gtest.h>

namespace dusk {
namespace {

// Feeds calls into the recording double, through the Services view or directly, and reads them
// back as texts or ServiceCall values in the order they were made. Callbacks of rewarded videos
// are held back until the test completes them, skips them, or pumps with completion switched on.
TEST(RecordingServices, RecordsEveryCallInOrder) {
    RecordingServices recording;
    Services services = recording.services();
    services.advertising.showBanner();
    services.usageStats.logEvent("LevelEnd", "stars", "3");
    services.advertising.showInterstitial(1);
    services.advertising.showRewardedVideo(4, [] {});
    services.advertising.hideBanner();
    services.links.open("https://example.org");
    services.appQuit.quit();

    EXPECT_EQ(recording.callTexts(),
              (std::vector<std::string>{"showBanner", "logEvent(LevelEnd, stars, 3)",
                                        "showInterstitial(1)", "showRewardedVideo(4)", "hideBanner",
                                        "open(https://example.org)", "quit"}));
    // The same call as a value instead of text: the number stays 0 because a usage event has no
    // placement.
    EXPECT_EQ(recording.calls()[1],
              ServiceCall(ServiceCallKind::LogEvent, 0, "LevelEnd", "stars", "3"));
    EXPECT_FALSE(recording.bannerVisible());
    EXPECT_TRUE(recording.quitRequested());
}

TEST(RecordingServices, TestDecidesWhenVideosComplete) {
    RecordingServices recording;
    std::vector<int> rewarded;
    recording.showRewardedVideo(1, [&] {
        rewarded.push_back(1);
        recording.showRewardedVideo(3, [&] { rewarded.push_back(3); });
    });
    recording.showRewardedVideo(2, [&] { rewarded.push_back(2); });

    recording.pump();  // completing on pump is off by default
    EXPECT_TRUE(rewarded.empty());
    // The two videos waiting at the start are completed. The one requested inside the first
    // callback waits for a later call, so a callback that keeps asking can't make this loop
    // endless.
    EXPECT_EQ(recording.completeRewardedVideos(), 2u);
    EXPECT_EQ(rewarded, (std::vector<int>{1, 2}));
    EXPECT_EQ(recording.pendingRewardedVideos(), 1u);  // asked for by a completion

    // Skipping drops the waiting video without running its callback, so nothing is left to
    // complete afterwards.
    EXPECT_EQ(recording.skipRewardedVideos(), 1u);
    EXPECT_EQ(recording.completeRewardedVideos(), 0u);
    EXPECT_EQ(rewarded, (std::vector<int>{1, 2}));

    recording.setCompleteVideosOnPump(true);
    recording.showRewardedVideo(5, [&] { rewarded.push_back(5); });
    // Even with completion on pump, the request itself pays nothing until pump() runs.
    EXPECT_EQ(rewarded.size(), 2u);
    recording.pump();
    EXPECT_EQ(rewarded, (std::vector<int>{1, 2, 5}));
}

}  // namespace
}  // namespace dusk
