// The seven guns, one row each: every figure of a gun the game's code knows, read by the
// armory (name, prices, bars, caps, keys), by the player's guns in a level (damage and
// magazine from the upgrade levels, found by the arms object's name) and by the preference
// registry. Adding a gun is a row here, its arms object in the rig and its sounds.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace dusk {
class PrefStore;
}

namespace duskline {

struct GunRow {
    int index;                      // 0..6; the game state's slots hold index + 1
    std::string_view name;          // as the armory shows it
    std::string_view armsObject;    // the rig's arms object that carries the gun in play
    std::string_view ownershipKey;  // empty: always owned. Integer, 1 = owned.
    std::string_view damageKey;     // integer: damage upgrades bought, 0..damageCap
    std::string_view clipSizeKey;   // integer: clip-size upgrades bought, 0..clipSizeCap
    // Damage at level L is baseDamage + damagePerLevel x L; the bar shows it over its maximum.
    int baseDamage, damagePerLevel, damageCap, damageBarMax;
    // The magazine the same way.
    int baseClip, clipPerLevel, clipSizeCap, clipBarMax;
    int coinPrice;         // the shop's price; 0 for the guns that are always owned
    int upgradeBasePrice;  // a step costs (this / 10) x (level + 1)
    int shopItem;          // the shop button's number (1..5), 0 for none

    bool alwaysOwned() const { return ownershipKey.empty(); }
    int damageAt(int level) const { return baseDamage + damagePerLevel * level; }
    int clipAt(int level) const { return baseClip + clipPerLevel * level; }
};

inline constexpr int kGunCount = 7;

// clang-format off
inline constexpr std::array<GunRow, kGunCount> kGunTable{{
//   #  name              arms object      ownership        damage key       clip key
//      damage: base step cap bar   clip: base step cap bar  price upgrade shop
    {0, "Pistol",         "arms@pistol",   "",              "PistolDamage",  "PistolClipsize",
         10,   1, 15,  25,          10, 2, 10, 30,           0,    500,  0},
    {1, "Double Pistol",  "arms@pistol3",  "Pistol3locked", "Pistol3Damage", "Pistol3Clipsize",
         10,   1, 15,  25,          20, 4, 10, 60,           500,  500,  1},
    {2, "Submachine Gun", "arms@smg",      "",              "SmgDamage",     "SmgClipsize",
         20,   2, 15,  50,          15, 5,  5, 40,           0,    3000, 0},
    {3, "PDR",            "arms@PDR",      "Pdrlocked",     "PDRDamage",     "PDRClipsize",
         15,   3, 15,  60,          20, 5,  5, 45,           3000, 3000, 4},
    {4, "SCAR Rifle",     "arms@SCrifle",  "Scriflelocked", "SCrifleDamage", "SCrifleClipsize",
         50,   5, 10, 100,          20, 5,  6, 50,           1000, 1000, 2},
    {5, "CQ16",           "arms@CQ16",     "CQ16locked",    "CQ16Damage",    "CQ16Clipsize",
         40,   4, 10,  80,           5, 2, 10, 25,           5000, 5000, 5},
    {6, "AM Rifle",       "arms@AMrifle",  "AMriflelocked", "AMrifleDamage", "AMrifleClipsize",
        100, 100,  5, 500,           2, 1, 10, 12,           2000, 2000, 3},
}};
// clang-format on

// The gun at `index`, or nullptr outside 0..6.
const GunRow* gunRow(int index);
// The gun carried by the arms object `armsObject`, or nullptr for arms outside the table.
const GunRow* gunByArms(std::string_view armsObject);
// The gun the shop button `item` sells, or nullptr.
const GunRow* gunInShop(int item);

// What a gun brings into a level from the player's upgrades.
struct GunFigures {
    float damage;
    std::int32_t clipSize;
};
// The figures of the gun on the arms object `armsObject` at the levels `prefs` hold, or
// nullopt for arms outside the table (they keep their scene's figures).
std::optional<GunFigures> upgradedFigures(std::string_view armsObject,
                                          const dusk::PrefStore& prefs);

}  // namespace duskline
