// Local services: logged requests, rewarded videos completed on the next pump, usage
// events appended to a JSON-lines file with atomic whole-file writes.
#include "engine/services/local_services.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <nlohmann/json.hpp>
#include <system_error>
#include <utility>

#include "engine/core/files.h"
#include "engine/core/log.h"

namespace dusk {

// --- Advertising ---

LocalAdvertising::LocalAdvertising(Clock clock) : clock_(std::move(clock)) {
    if (!clock_)
        clock_ = [] {
            using namespace std::chrono;
            return duration<double>(steady_clock::now().time_since_epoch()).count();
        };
}

void LocalAdvertising::setClock(Clock clock) {
    std::lock_guard lock(mutex_);
    if (clock) clock_ = std::move(clock);
    clockStarted_ = false;
    lastFullScreen_.reset();
}

void LocalAdvertising::setPacing(const AdPacing& pacing) {
    std::lock_guard lock(mutex_);
    // A value that is no number of seconds (negative, NaN) paces nothing.
    auto seconds = [](double v) { return v > 0.0 ? v : 0.0; };
    pacing_ = {seconds(pacing.minInterval), seconds(pacing.startGrace)};
}

AdPacing LocalAdvertising::pacing() const {
    std::lock_guard lock(mutex_);
    return pacing_;
}

namespace {
std::string wholeSeconds(double s) {
    return std::to_string(static_cast<long long>(s)) + " s";
}
}  // namespace

std::string LocalAdvertising::dropReasonLocked() const {
    if (current_ || !queue_.empty()) return "another ad is on screen";
    // Before the first pump the service has not seen the clock: that is the start.
    const double sinceStart = clockStarted_ ? lastClock_ - startedAt_ : 0.0;
    if (sinceStart < pacing_.startGrace)
        return wholeSeconds(sinceStart) + " after the start, none in the first " +
               wholeSeconds(pacing_.startGrace);
    if (lastFullScreen_ && lastClock_ - *lastFullScreen_ < pacing_.minInterval)
        return wholeSeconds(lastClock_ - *lastFullScreen_) +
               " after the last one, at most one per " + wholeSeconds(pacing_.minInterval);
    return "";
}

void LocalAdvertising::setEnabled(bool on) {
    {
        std::lock_guard lock(mutex_);
        if (enabled_ == on) return;
        enabled_ = on;
        if (!on) {
            // What was on screen goes; a video that was showing is granted, as any video
            // asked for while ads are off is.
            for (auto& p : queue_)
                if (p.kind == AdShowing::Kind::RewardedVideo) due_.push_back(std::move(p));
            queue_.clear();
            if (current_ && current_->kind == AdShowing::Kind::RewardedVideo)
                due_.push_back(std::move(*current_));
            current_.reset();
            showing_ = {};
        }
    }
    Log::info(std::string("Advertising: ads turned ") + (on ? "on" : "off"));
}

bool LocalAdvertising::enabled() const {
    std::lock_guard lock(mutex_);
    return enabled_;
}

void LocalAdvertising::showBanner() {
    {
        std::lock_guard lock(mutex_);
        bannerVisible_ = true;
    }
    Log::info("Advertising: show banner");
}

void LocalAdvertising::hideBanner() {
    {
        std::lock_guard lock(mutex_);
        bannerVisible_ = false;
    }
    Log::info("Advertising: hide banner");
}

void LocalAdvertising::showInterstitial(int placement) {
    std::lock_guard lock(mutex_);
    if (!enabled_) {
        Log::info("Advertising: full-screen ad at placement " + std::to_string(placement) +
                  " not shown, ads are off");
        return;
    }
    // One full-screen ad at a time, and not too often; one that does not fit is dropped
    // rather than piled up behind the others.
    const std::string drop = dropReasonLocked();
    Log::info("Advertising: show full-screen ad at placement " + std::to_string(placement) +
              (drop.empty() ? "" : " (dropped: " + drop + ")"));
    if (!drop.empty()) return;
    lastFullScreen_ = clockStarted_ ? lastClock_ : 0.0;
    queue_.push_back({AdShowing::Kind::FullScreen, placement, nullptr});
    startNextLocked();
}

void LocalAdvertising::showRewardedVideo(int placement, std::function<void()> onCompleted) {
    std::lock_guard lock(mutex_);
    if (!enabled_) {
        Log::info("Advertising: rewarded video at placement " + std::to_string(placement) +
                  " granted without showing, ads are off");
        due_.push_back({AdShowing::Kind::RewardedVideo, placement, std::move(onCompleted)});
        return;
    }
    Log::info("Advertising: show rewarded video at placement " + std::to_string(placement));
    // A video the player asked for replaces a full-screen ad that is on screen.
    if (current_ && current_->kind == AdShowing::Kind::FullScreen) current_.reset();
    queue_.push_back({AdShowing::Kind::RewardedVideo, placement, std::move(onCompleted)});
    startNextLocked();
}

void LocalAdvertising::startNextLocked() {
    if (current_ || queue_.empty()) {
        if (!current_) showing_ = {};
        return;
    }
    current_ = std::move(queue_.front());
    queue_.erase(queue_.begin());
    const float seconds =
        current_->kind == AdShowing::Kind::RewardedVideo ? kRewardedSeconds : kFullScreenSeconds;
    showing_ = {current_->kind, current_->placement, seconds, seconds};
}

void LocalAdvertising::advanceLocked(double now) {
    if (!clockStarted_) {
        clockStarted_ = true;
        lastClock_ = startedAt_ = now;
        // A full-screen ad asked for before the first reading counts from the start.
        if (lastFullScreen_) lastFullScreen_ = now;
    }
    float step = float(std::max(0.0, now - lastClock_));
    lastClock_ = now;
    if (!current_) return;
    showing_.secondsLeft = std::max(0.0f, showing_.secondsLeft - step);
    // A full-screen card goes by itself; a video waits for the player's close.
    if (current_->kind == AdShowing::Kind::FullScreen && showing_.secondsLeft <= 0.0f) {
        current_.reset();
        startNextLocked();
    }
}

void LocalAdvertising::close() {
    std::lock_guard lock(mutex_);
    if (!current_) return;
    if (current_->kind == AdShowing::Kind::RewardedVideo) {
        const bool watched = showing_.secondsLeft <= 0.0f;
        Log::info("Advertising: rewarded video at placement " +
                  std::to_string(current_->placement) +
                  (watched ? " watched to the end" : " closed early, no reward"));
        if (watched) due_.push_back(std::move(*current_));
    }
    current_.reset();
    startNextLocked();
}

void LocalAdvertising::pump() {
    // Callbacks asked for while these run wait for the next pump, so a callback that
    // requests another video never completes it within the same call chain.
    std::vector<Pending> due;
    {
        std::lock_guard lock(mutex_);
        advanceLocked(clock_());
        due.swap(due_);
    }
    for (auto& video : due) {
        Log::info("Advertising: rewarded video at placement " + std::to_string(video.placement) +
                  " completed");
        if (video.onCompleted) video.onCompleted();
    }
}

AdShowing LocalAdvertising::showing() const {
    std::lock_guard lock(mutex_);
    return showing_;
}

bool LocalAdvertising::bannerShown() const {
    std::lock_guard lock(mutex_);
    return bannerVisible_ && enabled_;
}

bool LocalAdvertising::bannerVisible() const {
    std::lock_guard lock(mutex_);
    return bannerVisible_;
}

std::size_t LocalAdvertising::pendingRewardedVideos() const {
    std::lock_guard lock(mutex_);
    std::size_t n = due_.size();
    for (auto& p : queue_) n += p.kind == AdShowing::Kind::RewardedVideo;
    if (current_ && current_->kind == AdShowing::Kind::RewardedVideo) ++n;
    return n;
}

// --- Usage statistics ---

namespace {

// UTC, ISO 8601 with milliseconds: 2024-05-01T12:34:56.789Z.
std::string formatUtc(std::chrono::system_clock::time_point when) {
    using namespace std::chrono;
    const auto millis = duration_cast<milliseconds>(when.time_since_epoch()).count();
    const std::time_t seconds = static_cast<std::time_t>(millis / 1000);
    long fraction = static_cast<long>(millis % 1000);
    std::tm parts{};
    ::gmtime_r(&seconds, &parts);
    char text[40];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &parts);
    char full[48];
    std::snprintf(full, sizeof full, "%s.%03ldZ", text, fraction < 0 ? 0 : fraction);
    return full;
}

// Number of the first line that is not a JSON object (0 if all are), and how many such
// lines there are. Blank lines are allowed.
std::pair<std::size_t, std::size_t> findDamagedLines(std::string_view content) {
    std::size_t first = 0, count = 0, number = 0;
    while (!content.empty()) {
        ++number;
        const auto end = content.find('\n');
        std::string_view line = content.substr(0, end);
        content.remove_prefix(end == std::string_view::npos ? content.size() : end + 1);
        if (line.find_first_not_of(" \t\r") == std::string_view::npos) continue;
        const auto parsed = nlohmann::json::parse(line, nullptr, false);
        if (parsed.is_discarded() || !parsed.is_object()) {
            if (first == 0) first = number;
            ++count;
        }
    }
    return {first, count};
}

}  // namespace

LocalUsageStats::LocalUsageStats(std::filesystem::path file, Clock clock)
    : file_(std::move(file)), clock_(std::move(clock)) {
    if (!clock_) clock_ = [] { return std::chrono::system_clock::now(); };
}

void LocalUsageStats::loadOnce() {
    if (loaded_) return;
    loaded_ = true;
    std::error_code ec;
    const bool exists = std::filesystem::exists(file_, ec);
    if (ec) {
        writable_ = false;
        Log::error("Usage events are not saved: can not check " + file_.string() + " (" +
                   ec.message() + ")");
        return;
    }
    if (!exists) return;
    std::string error;
    ReadFailure failure = ReadFailure::None;
    auto existing = readFile(file_, &error, kMaxPrefsFileBytes, &failure);
    if (failure == ReadFailure::TooLarge) {
        Log::warning("Usage events: " + error);
        rotate();
        return;
    }
    if (!existing) {
        // Writing now would replace content we could not read.
        writable_ = false;
        Log::error("Usage events are not saved, " + error + "; the file is left as it is");
        return;
    }
    content_ = std::move(*existing);
    const auto [first, count] = findDamagedLines(content_);
    if (count > 0) {
        Log::warning(file_.string() + " is damaged (" + std::to_string(count) +
                     (count == 1 ? " bad line" : " bad lines") + ", the first at line " +
                     std::to_string(first) +
                     "); it is kept as it is and new events are added after it");
    }
    if (!content_.empty() && content_.back() != '\n') content_ += '\n';
}

void LocalUsageStats::logEvent(std::string_view eventName, std::string_view parameterName,
                               std::string_view parameterValue) {
    Log::info("Usage event: " + std::string(eventName) + " (" + std::string(parameterName) + " = " +
              std::string(parameterValue) + ")");
    loadOnce();
    if (!writable_) return;

    nlohmann::ordered_json record;
    record["event"] = eventName;
    record["parameter"] = parameterName;
    record["value"] = parameterValue;
    record["time"] = formatUtc(clock_());
    // Invalid UTF-8 in a text is replaced rather than thrown on.
    std::string line = record.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    line += '\n';
    if (!content_.empty() && content_.size() + line.size() > kRotateBytes) rotate();
    if (!writable_) return;
    content_ += line;

    std::error_code ec;
    if (file_.has_parent_path()) std::filesystem::create_directories(file_.parent_path(), ec);
    // On failure the line stays in memory and goes out with the next successful write.
    if (auto error = writeFileAtomic(file_, content_)) {
        if (!lastWriteFailed_) Log::error("Usage event not saved: " + *error);
        lastWriteFailed_ = true;
    } else {
        lastWriteFailed_ = false;
    }
}

// The full file becomes the one older file (replacing the one before it) and a new one
// starts, so the events of a long-played game take at most twice kRotateBytes.
void LocalUsageStats::rotate() {
    std::filesystem::path older = file_;
    older += ".1";
    std::error_code ec;
    std::filesystem::rename(file_, older, ec);
    if (ec && std::filesystem::exists(file_)) {
        // Starting afresh would write over what could not be moved aside.
        writable_ = false;
        Log::error("Usage events are not saved: can not move " + file_.string() + " to " +
                   older.string() + " (" + ec.message() + ")");
        return;
    }
    content_.clear();
}

// --- Links and quitting ---

void LocalLinkOpener::open(std::string_view url) {
    Log::info("Open link: " + std::string(url));
    opened_.emplace_back(url);
    if (!forward_) return;
    if (std::find(allowed_.begin(), allowed_.end(), opened_.back()) == allowed_.end()) {
        Log::info("Link not opened: this build opens only its own pages (" + opened_.back() + ")");
        return;
    }
    forward_(opened_.back());
}

void LocalLinkOpener::setForward(std::function<void(const std::string&)> forward,
                                 std::vector<std::string> allowed) {
    forward_ = std::move(forward);
    allowed_ = std::move(allowed);
}

void LocalAppQuit::quit() {
    Log::info("Quit requested");
    requested_ = true;
}

// --- The set ---

LocalServices::LocalServices(const std::filesystem::path& dataFolder, LocalUsageStats::Clock clock)
    : usageStats(dataFolder / LocalUsageStats::fileName, std::move(clock)) {}

std::unique_ptr<LocalServices> makeLocalServices(const std::filesystem::path& dataFolder) {
    return std::make_unique<LocalServices>(dataFolder);
}

}  // namespace dusk
