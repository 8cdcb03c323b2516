// Registration of the weapon kit's components.
#include "engine/kit/kit.h"

namespace dusk {

void registerKitComponents() {
    registerComponent<LookRotator>();
}

}  // namespace dusk
