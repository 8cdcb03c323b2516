// The local advertising service on screen: a banner card at the bottom, a small full-screen
// ad card with its own close button, and the rewarded video, a full-screen countdown after
// which a close button appears. The pieces are ordinary interface objects under the
// overlay's object (so pointers, keys and input scripts reach the close buttons as any
// other); they mirror the service's AdPresenter each frame, on real time.
//
// While a full-screen ad or a rewarded video is on screen, the back key (Escape, a pad's
// Start or Back) and the interface's Cancel (a pad's B) close it and nothing else: the
// overlay takes the back key through the Input before the game sees it, and the ads' close
// buttons are the topmost Cancel buttons. A video closed early pays nothing.
//
// The full-screen pacing of the service can be set by two float preferences, in seconds;
// absent (or under a second) they leave the service's defaults.
#pragma once

#include <glm/vec2.hpp>
#include <memory>
#include <string>
#include <string_view>

#include "engine/core/component.h"

namespace dusk {

// The banner card sits in the lower left corner of the safe area, this big in reference
// units; every screen keeps that corner free of what a player reads or presses.
constexpr glm::vec2 kBannerSize{430.0f, 50.0f};

class AdPresenter;
class GameObject;
class Input;

// What the ads say: the game's own copy, handed over by the game (setCopy). The overlay's
// defaults name no product.
struct AdCopy {
    std::string banner = "Advertisement";
    std::string cardTitle = "ADVERTISEMENT";
    std::string cardBody;
    std::string videoTitle = "WATCH TO EARN A REWARD";
};

class AdOverlay : public Behaviour {
    DUSK_BEHAVIOUR(AdOverlay)
  public:
    static constexpr std::string_view kIntervalKey = "ads_fullscreen_interval";
    static constexpr std::string_view kGraceKey = "ads_fullscreen_grace";

    // Builds the pieces under this object (once), hidden until the service shows an ad.
    void awake() override;
    void update() override;
    void onDestroy() override;
    // Puts the game's texts on the banner, the full-screen card and the video.
    void setCopy(const AdCopy& copy);

  private:
    AdPresenter* presenter() const;
    void applyStoredPacing();
    void takeBackKey();
    // The back key while an ad shows: closes it. False when no ad is on screen.
    bool closeOnBack();
    Input* takerOn_ = nullptr;
    // The taker on the Input holds only a weak reference: it never calls a gone overlay.
    std::shared_ptr<AdOverlay*> self_;
    Ref<GameObject> banner_, card_, cardTimer_, video_, videoTimer_, videoBar_, videoClose_,
        videoNote_;
    AdCopy copy_;
    Ref<GameObject> bannerText_, cardTitle_, cardBody_, videoTitle_;
};

}  // namespace dusk
