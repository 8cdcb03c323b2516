// The services as the game gets them on this machine: no network, every request logged,
// usage events appended to events.jsonl in the player's data folder.
#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "engine/services/services.h"

namespace dusk {

// Nothing is shown; a rewarded video counts as watched and its callback runs at the next
// pump(). Requests may come from any thread; callbacks always run on the thread calling
// pump(), which the frame loop does on the main thread.
class LocalAdvertising final : public Advertising {
  public:
    void showBanner() override;
    void hideBanner() override;
    void showInterstitial(int placement) override;
    void showRewardedVideo(int placement, std::function<void()> onCompleted) override;
    void pump() override;

    bool bannerVisible() const;
    std::size_t pendingRewardedVideos() const;

  private:
    struct Pending {
        int placement;
        std::function<void()> onCompleted;
    };
    mutable std::mutex mutex_;
    std::vector<Pending> pending_;
    bool bannerVisible_ = false;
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

// Logs and records each link; `forward`, when set, really opens it (the desktop app passes
// it to the system there).
class LocalLinkOpener final : public LinkOpener {
  public:
    void open(std::string_view url) override;

    void setForward(std::function<void(const std::string&)> forward);
    const std::vector<std::string>& opened() const { return opened_; }

  private:
    std::vector<std::string> opened_;
    std::function<void(const std::string&)> forward_;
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

    Services services() { return {advertising, usageStats, links, appQuit}; }

    LocalAdvertising advertising;
    LocalUsageStats usageStats;
    LocalLinkOpener links;
    LocalAppQuit appQuit;
};

// The local set for a player data folder (usage events go to dataFolder/events.jsonl).
std::unique_ptr<LocalServices> makeLocalServices(const std::filesystem::path& dataFolder);

}  // namespace dusk
