// The local advertising service on screen: a banner card at the bottom, a small full-screen
// ad card with its own close button, and the rewarded video, a full-screen countdown after
// which a close button appears. The pieces are ordinary interface objects under the
// overlay's object (so pointers, keys and input scripts reach the close buttons as any
// other); they mirror the service's AdPresenter each frame, on real time.
#pragma once

#include <glm/vec2.hpp>

#include "engine/core/component.h"

namespace dusk {

// The banner card sits in the lower left corner of the safe area, this big in reference
// units; every screen keeps that corner free of what a player reads or presses.
constexpr glm::vec2 kBannerSize{430.0f, 50.0f};

class AdPresenter;
class GameObject;

class AdOverlay : public Behaviour {
    DUSK_BEHAVIOUR(AdOverlay)
  public:
    // Builds the pieces under this object (once), hidden until the service shows an ad.
    void awake() override;
    void update() override;

  private:
    AdPresenter* presenter() const;
    Ref<GameObject> banner_, card_, cardTimer_, video_, videoTimer_, videoBar_, videoClose_,
        videoNote_;
};

}  // namespace dusk
