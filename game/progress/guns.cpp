// Look-ups of the gun table.
#include "game/progress/guns.h"

#include "engine/core/prefs.h"
#include "engine/kit/firearm_parts.h"

namespace duskline {

const GunRow* gunRow(int index) {
    // The check comes before the cast, which would turn a negative index into a huge one.
    if (index < 0 || index >= kGunCount) return nullptr;
    return &kGunTable[static_cast<std::size_t>(index)];
}

const GunRow* gunByArms(std::string_view armsObject) {
    for (const GunRow& g : kGunTable)
        if (g.armsObject == armsObject) return &g;
    return nullptr;
}

const GunRow* gunInShop(int item) {
    // Guns that are not for sale carry shopItem 0, so without this check item 0 would find the
    // Pistol.
    if (item < 1) return nullptr;
    for (const GunRow& g : kGunTable)
        if (g.shopItem == item) return &g;
    return nullptr;
}

std::optional<GunFigures> upgradedFigures(std::string_view armsObject,
                                          const dusk::PrefStore& prefs) {
    // Absent keys read 0, so a gun without upgrades gets its base figures: 10 damage and 10 rounds
    // for the Pistol.
    const GunRow* g = gunByArms(armsObject);
    if (!g) return std::nullopt;
    // Damage is computed in whole numbers and carried as a float.
    return GunFigures{
        float(dusk::upgradedStat(prefs.getInt(g->damageKey), g->damagePerLevel, g->baseDamage)),
        dusk::upgradedStat(prefs.getInt(g->clipSizeKey), g->clipPerLevel, g->baseClip)};
}

}  // namespace duskline
