// Ad requests through the advertising service, and the overlay that shows local ads.
#include "game/frontend/advertising_front.h"

#include "engine/core/context.h"
#include "engine/core/log.h"
#include "engine/services/services.h"
#include "engine/ui_draw/ad_overlay.h"

namespace duskline {
namespace {
// Null when the context has no services. Each request below checks for that and then does nothing,
// so callers need no check of their own.
dusk::Advertising* service(dusk::Context& cx) {
    dusk::Services* s = cx.services();
    return s ? &s->advertising : nullptr;
}

// The game's own ads, shown by the local advertising service.
dusk::AdCopy gameAdCopy() {
    dusk::AdCopy copy;
    copy.banner = "Duskline - new night missions every week";
    copy.cardTitle = "NIGHT OPS PACK";
    copy.cardBody = "Three new story missions in the valley. Coming soon.";
    copy.videoTitle = "WATCH TO UNLOCK YOUR SKIN";
    return copy;
}
}  // namespace

void AdvertisingFront::awake() {
    PersistentSingleton::awake();
    // The overlay goes only on the object that holds the singleton role, and the getComponent test
    // keeps a second one from being added if the object already carries it.
    if (isInstance() && !gameObject()->getComponent<dusk::AdOverlay>())
        gameObject()->addComponent<dusk::AdOverlay>()->setCopy(gameAdCopy());
}

// The placement only reaches the log here, as showBanner() takes none; the interstitial and
// rewarded requests pass theirs on.
void AdvertisingFront::ShowBanner(std::int32_t placement) {
    dusk::Log::info("Banner requested at placement " + std::to_string(placement));
    if (auto* ads = service(context())) ads->showBanner();
}

void AdvertisingFront::HideBanner() {
    if (auto* ads = service(context())) ads->hideBanner();
}

void AdvertisingFront::ShowInterstitial(std::int32_t placement) {
    if (auto* ads = service(context())) ads->showInterstitial(placement);
}

void AdvertisingFront::ShowRewardedVideo(std::int32_t placement,
                                         std::function<void()> onCompleted) {
    // With no services the callback is dropped uncalled, so nothing that must happen may depend on
    // it.
    if (auto* ads = service(context())) ads->showRewardedVideo(placement, std::move(onCompleted));
}

}  // namespace duskline
