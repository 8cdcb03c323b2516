// The services as the game gets them on this machine: no network, every request logged,
// usage events appended to events.jsonl in the player's data folder.
#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/services/services.h"

namespace dusk {

// Ads as small local pictures, never a network request. A full-screen ad is a card that
// closes itself after a few seconds; a rewarded video is a short full-screen countdown
// after which it can be closed, and only a video closed after its countdown has run out
// calls its completion callback, at the next pump(). While ads are off (a player setting)
// banners and full-screen ads are not shown and a rewarded video is granted at the next
// pump without being shown. Full-screen ads are paced (AdPacing): one asked for too soon
// after the start or after the last one shown is dropped, with a log line that says why.
// Requests may come from any thread; countdowns and pacing run on `clock` (seconds) as
// pump() last saw it, and callbacks run on the thread calling pump(), which the frame loop
// does on the main thread.
class LocalAdvertising final : public Advertising, public AdPresenter {
  public:
    using Clock = std::function<double()>;
    static constexpr float kFullScreenSeconds = 4.0f;
    static constexpr float kRewardedSeconds = 5.0f;

    explicit LocalAdvertising(Clock clock = {});

    void showBanner() override;
    void hideBanner() override;
    void showInterstitial(int placement) override;
    void showRewardedVideo(int placement, std::function<void()> onCompleted) override;
    void pump() override;

    AdShowing showing() const override;
    bool bannerShown() const override;
    void close() override;
    void setPacing(const AdPacing& pacing) override;
    AdPacing pacing() const override;

    void setClock(Clock clock);
    void setEnabled(bool on) override;
    bool enabled() const;
    // Requested, even while ads are off (a banner is then not shown).
    bool bannerVisible() const;
    // Rewarded videos asked for and not yet completed or closed (the one on screen too).
    std::size_t pendingRewardedVideos() const;

  private:
    struct Pending {
        AdShowing::Kind kind;
        int placement;
        std::function<void()> onCompleted;
    };
    void advanceLocked(double now);
    void startNextLocked();
    // Why a full-screen ad asked for now is not shown, or "" when it may be.
    std::string dropReasonLocked() const;

    mutable std::mutex mutex_;
    Clock clock_;
    double lastClock_ = 0.0;
    bool clockStarted_ = false;
    double startedAt_ = 0.0;                // the clock's first reading
    std::optional<double> lastFullScreen_;  // when the last full-screen ad was shown
    AdPacing pacing_;
    std::vector<Pending> queue_;  // waiting full-screen ads and videos
    std::optional<Pending> current_;
    AdShowing showing_;
    std::vector<Pending> due_;  // completions for the next pump
    bool bannerVisible_ = false;
    bool enabled_ = true;
};

// Appends one JSON line per event, {"event":..,"parameter":..,"value":..,"time":..}, to the
// file. The existing file is read once, on the first event; from then on the whole content
// is kept in memory so each event is one atomic write of the old lines plus the new one.
// A damaged existing file is reported and kept as it is, with new lines after it; a file
// that exists but can not be read is reported and left untouched, and events are then
// only logged. A file that grows beyond kRotateBytes is rotated (see rotate()).
class LocalUsageStats final : public UsageStats {
  public:
    using Clock = std::function<std::chrono::system_clock::time_point()>;

    explicit LocalUsageStats(std::filesystem::path file, Clock clock = {});

    void logEvent(std::string_view eventName, std::string_view parameterName,
                  std::string_view parameterValue) override;

    const std::filesystem::path& file() const { return file_; }

    static constexpr const char* fileName = "events.jsonl";
    // Beyond this the file is moved to events.jsonl.1 and a new one started.
    static constexpr std::size_t kRotateBytes = std::size_t(1) << 20;

  private:
    void loadOnce();
    void rotate();

    std::filesystem::path file_;
    Clock clock_;
    std::string content_;
    bool loaded_ = false;
    bool writable_ = true;
    bool lastWriteFailed_ = false;
};

// Logs and records each link. With a `forward` (the desktop app's, which hands an address
// to the system) it really opens the addresses on its `allowed` list, fixed by the app, and
// only those: an address that came from anywhere else (a scene, a store link this build has
// no store for) is logged as not opened and goes no further.
class LocalLinkOpener final : public LinkOpener {
  public:
    void open(std::string_view url) override;

    void setForward(std::function<void(const std::string&)> forward,
                    std::vector<std::string> allowed);
    const std::vector<std::string>& opened() const { return opened_; }

  private:
    std::vector<std::string> opened_;
    std::function<void(const std::string&)> forward_;
    std::vector<std::string> allowed_;
};

class LocalAppQuit final : public AppQuit {
  public:
    void quit() override;
    bool quitRequested() const override { return requested_; }

  private:
    bool requested_ = false;
};

// Owns one local set; services() refers into it, so it neither copies nor moves.
class LocalServices {
  public:
    explicit LocalServices(const std::filesystem::path& dataFolder,
                           LocalUsageStats::Clock clock = {});
    LocalServices(const LocalServices&) = delete;
    LocalServices& operator=(const LocalServices&) = delete;

    Services services() { return {advertising, usageStats, links, appQuit, &advertising, nullptr}; }

    LocalAdvertising advertising;
    LocalUsageStats usageStats;
    LocalLinkOpener links;
    LocalAppQuit appQuit;
};

// The local set for a player data folder (usage events go to dataFolder/events.jsonl).
std::unique_ptr<LocalServices> makeLocalServices(const std::filesystem::path& dataFolder);

}  // namespace dusk
