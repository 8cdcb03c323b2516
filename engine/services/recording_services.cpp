// Recording service double: every request becomes one ServiceCall, in order.
#include "engine/services/recording_services.h"

#include <ostream>
#include <utility>

namespace dusk {

// Turns every service request into a ServiceCall appended to one shared list, so calls_ keeps the
// order across ads, events, links and quitting. A rewarded video also leaves its callback in
// pending_, where it waits until completeRewardedVideos() runs it or skipRewardedVideos() drops
// it; pump() completes videos only while completeOnPump_ is set. Banner and quit requests also set
// flags of their own, which clearing the call list leaves alone. callTexts() and the stream
// operator share the text form made here.
std::string toString(const ServiceCall& call) {
    switch (call.kind) {
        case ServiceCallKind::ShowBanner:
            return "showBanner";
        case ServiceCallKind::HideBanner:
            return "hideBanner";
        case ServiceCallKind::ShowInterstitial:
            return "showInterstitial(" + std::to_string(call.placement) + ")";
        case ServiceCallKind::ShowRewardedVideo:
            return "showRewardedVideo(" + std::to_string(call.placement) + ")";
        case ServiceCallKind::LogEvent:
            return "logEvent(" + call.text + ", " + call.parameter + ", " + call.value + ")";
        case ServiceCallKind::OpenLink:
            return "open(" + call.text + ")";
        case ServiceCallKind::Quit:
            return "quit";
    }
    // Reached only by a kind outside the enumerators, since each case above returns.
    return "?";
}

std::ostream& operator<<(std::ostream& out, const ServiceCall& call) {
    return out << toString(call);
}

void RecordingServices::showBanner() {
    calls_.push_back({ServiceCallKind::ShowBanner});
    bannerVisible_ = true;
}

void RecordingServices::hideBanner() {
    calls_.push_back({ServiceCallKind::HideBanner});
    bannerVisible_ = false;
}

void RecordingServices::showInterstitial(int placement) {
    calls_.push_back({ServiceCallKind::ShowInterstitial, placement});
}

void RecordingServices::showRewardedVideo(int placement, std::function<void()> onCompleted) {
    calls_.push_back({ServiceCallKind::ShowRewardedVideo, placement});
    // Pushed even when the callback is empty, so pending_ counts requests; emptiness is checked at
    // completion.
    pending_.push_back(std::move(onCompleted));
}

void RecordingServices::pump() {
    if (completeOnPump_) completeRewardedVideos();
}

void RecordingServices::logEvent(std::string_view eventName, std::string_view parameterName,
                                 std::string_view parameterValue) {
    // The 0 fills the unused placement; the views are copied because the record may outlive the
    // caller's text.
    calls_.push_back({ServiceCallKind::LogEvent, 0, std::string(eventName),
                      std::string(parameterName), std::string(parameterValue)});
}

void RecordingServices::open(std::string_view url) {
    calls_.push_back({ServiceCallKind::OpenLink, 0, std::string(url)});
}

void RecordingServices::quit() {
    calls_.push_back({ServiceCallKind::Quit});
    quitRequested_ = true;
}

std::vector<std::string> RecordingServices::callTexts() const {
    std::vector<std::string> texts;
    texts.reserve(calls_.size());
    for (const auto& call : calls_) texts.push_back(toString(call));
    return texts;
}

std::size_t RecordingServices::completeRewardedVideos() {
    // Emptying pending_ first lets a callback request another video without growing the vector
    // being looped over. With two pending and the first asking for a third, two are handled now
    // and the third waits.
    auto due = std::exchange(pending_, {});
    for (auto& onCompleted : due)
        if (onCompleted) onCompleted();
    return due.size();
}

std::size_t RecordingServices::skipRewardedVideos() {
    return std::exchange(pending_, {}).size();
}

}  // namespace dusk
