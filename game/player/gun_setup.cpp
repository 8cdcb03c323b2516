// The gun set-up of the player rig.
#include "game/player/gun_setup.h"

#include <string>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/kit/weapon_inventory.h"
#include "engine/render/render_components.h"
#include "game/level/game_manager.h"

namespace duskline {

void GunsSelection::awake() {
    if (!enabled()) return;  // switched off in the scene: the scene's own choice of guns stands
    const GameManager& gm = GameManager::Instance();
    for (std::int32_t slot : {gm.Gun1, gm.Gun2}) {
        dusk::GameObject* gun = slot >= 0 ? object().child(std::size_t(slot)) : nullptr;
        if (!gun) {
            // The armory only stores guns that exist; anything else is a damaged state.
            dusk::Log::error("GunsSelection: no gun number " + std::to_string(slot) + " under " +
                             object().path());
            continue;
        }
        gun->setActive(true);
    }
    // The first slot's gun is the one in hand when play starts.
    for (dusk::GameObject* o = object().parent(); o; o = o->parent())
        if (auto* inv = o->getComponent<dusk::WeaponInventory>()) {
            inv->firstGun = gm.Gun1 - inv->firstWeaponChild;
            break;
        }
}

void TextureForGun::awake() {
    const auto& skins = GameManager::Instance().WeaponsTexture;
    const std::int32_t x = current_Gun >= 0 && std::size_t(current_Gun) < skins.size()
                               ? skins[std::size_t(current_Gun)]
                               : 0;
    GunTexture(x);
}

void TextureForGun::GunTexture(std::int32_t x) {
    if (x < 0 || std::size_t(x) >= gun_skins.size()) {
        dusk::Log::error("TextureForGun: no skin " + std::to_string(x) + " on " + object().path());
        return;
    }
    for (dusk::MeshRenderer* r : object().getComponentsInChildren<dusk::MeshRenderer>(true))
        if (r->object().tag != "Scope") r->material.texture = gun_skins[std::size_t(x)];
}

}  // namespace duskline
