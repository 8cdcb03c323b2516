// The advertising layer's front object: the one object the screens and level controllers
// ask for ads. It lives for the whole run (a persistent singleton), forwards requests to
// the advertising service and carries the local ads' overlay, so an ad on screen outlives
// the scene that asked for it.
#pragma once

#include <cstdint>
#include <functional>

#include "game/frontend/persistent_singleton.h"

namespace duskline {

class AdvertisingFront : public PersistentSingleton<AdvertisingFront> {
    DUSK_BEHAVIOUR(AdvertisingFront)
  public:
    void awake() override;

    void ShowBanner(std::int32_t placement);
    void HideBanner();
    void ShowInterstitial(std::int32_t placement);
    // `onCompleted` runs on the main thread, and only when the video was watched to the end.
    void ShowRewardedVideo(std::int32_t placement, std::function<void()> onCompleted);
};

}  // namespace duskline
