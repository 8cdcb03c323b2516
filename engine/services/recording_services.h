// Test double for the whole service set: records every call in order, shows and sends
// nothing, and lets the test decide when (and whether) rewarded videos complete.
#pragma once

#include <cstddef>
#include <functional>
#include <iosfwd>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/services/services.h"

namespace dusk {

enum class ServiceCallKind {
    ShowBanner,
    HideBanner,
    ShowInterstitial,
    ShowRewardedVideo,
    LogEvent,
    OpenLink,
    Quit
};

struct ServiceCall {
    ServiceCall(ServiceCallKind kind, int placement = 0, std::string text = {},
                std::string parameter = {}, std::string value = {})
        : kind(kind),
          placement(placement),
          text(std::move(text)),
          parameter(std::move(parameter)),
          value(std::move(value)) {}

    ServiceCallKind kind;
    int placement = 0;      // ShowInterstitial, ShowRewardedVideo
    std::string text;       // LogEvent: event name; OpenLink: url
    std::string parameter;  // LogEvent
    std::string value;      // LogEvent

    bool operator==(const ServiceCall&) const = default;
};

// "showBanner", "showInterstitial(3)", "logEvent(LevelStart, level, 4)", "open(https://x)".
std::string toString(const ServiceCall& call);
std::ostream& operator<<(std::ostream& out, const ServiceCall& call);

class RecordingServices final : public Advertising,
                                public UsageStats,
                                public LinkOpener,
                                public AppQuit {
  public:
    RecordingServices() = default;
    RecordingServices(const RecordingServices&) = delete;
    RecordingServices& operator=(const RecordingServices&) = delete;

    Services services() { return {*this, *this, *this, *this, nullptr, nullptr}; }

    void showBanner() override;
    void hideBanner() override;
    void showInterstitial(int placement) override;
    void showRewardedVideo(int placement, std::function<void()> onCompleted) override;
    // Completes the pending videos only after setCompleteVideosOnPump(true); pumps are not
    // recorded as calls.
    void pump() override;
    void logEvent(std::string_view eventName, std::string_view parameterName,
                  std::string_view parameterValue) override;
    void open(std::string_view url) override;
    void quit() override;
    bool quitRequested() const override { return quitRequested_; }

    const std::vector<ServiceCall>& calls() const { return calls_; }
    // The calls as toString() texts, for compact expectations.
    std::vector<std::string> callTexts() const;
    void clearCalls() { calls_.clear(); }

    bool bannerVisible() const { return bannerVisible_; }
    std::size_t pendingRewardedVideos() const { return pending_.size(); }
    // The player watched the pending videos to the end: runs their callbacks in request
    // order and returns how many ran. Videos requested by those callbacks stay pending.
    std::size_t completeRewardedVideos();
    // The player closed the pending videos early: their callbacks never run.
    std::size_t skipRewardedVideos();
    // For whole-scene runs: every pump() completes what is pending, like the local set.
    void setCompleteVideosOnPump(bool on) { completeOnPump_ = on; }

  private:
    std::vector<ServiceCall> calls_;
    std::vector<std::function<void()>> pending_;
    bool bannerVisible_ = false;
    bool quitRequested_ = false;
    bool completeOnPump_ = false;
};

}  // namespace dusk
