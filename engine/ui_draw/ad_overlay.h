// The local advertising service on screen: a banner card at the bottom, a small full-screen
// ad card with its own close button, and the rewarded video, a full-screen countdown after
// which a close button appears. The pieces are ordinary interface objects under the
// overlay's object (so pointers, keys and input scripts reach the close buttons as any
// other); they mirror the service's AdPresenter each frame, on real time.
#pragma once

#include "engine/core/component.h"

namespace dusk {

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
