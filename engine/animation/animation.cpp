// Registration of the animation components.
#include "engine/animation/animation.h"

namespace dusk {

void registerAnimationComponents() {
    registerComponent<Animator>();
    registerComponent<ClipPlayer>();
}

}  // namespace dusk
