// The gun set-up of the player rig: which two guns the player carries (the armory's
// slots) and the skin each shows.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/component.h"
#include "engine/render/mesh.h"

namespace duskline {

// Shows the children numbered by the game state's two gun slots (gun index + 1, so child 0
// is not a gun); the others stay as the scene left them.
class GunsSelection : public dusk::Behaviour {
    DUSK_BEHAVIOUR(GunsSelection)
  public:
    void awake() override;
};

// Gives every mesh on this gun, but those tagged "Scope", the skin the armory chose.
class TextureForGun : public dusk::Behaviour {
    DUSK_BEHAVIOUR(TextureForGun)
  public:
    std::int32_t current_Gun = 0;  // this gun's index in the armory
    std::vector<dusk::AssetRef<dusk::Texture>> gun_skins;

    void GunTexture(std::int32_t x);

    void awake() override;
    void declareMessages(dusk::MessageTable& t) override {
        t.on("GunTexture", &TextureForGun::GunTexture);
    }
    void fields(dusk::FieldVisitor& v) override {
        v("current_Gun", current_Gun);
        v("gun_skins", gun_skins);
    }
};

}  // namespace duskline
