// Registration of the user-interface components and the sprite asset kind.
#include "engine/ui/ui.h"

namespace dusk {

void registerUiComponents() {
    registerComponent<RectLayout>();
    registerComponent<Text>();
    registerComponent<Image>();
    registerComponent<Slider>();
    registerComponent<Button>();
    registerComponent<ControlGroup>();
    AssetDatabase::registerKind(Sprite::assetKind, loadSprite, listSprites);
}

}  // namespace dusk
