// The seven guns, one row each: every figure of a gun the game's code knows, read by the
// armory (name, prices, bars, caps, keys), by the player's guns in a level (damage and
// magazine from the upgrade levels, found by the arms object's name) and by the preference
// registry, and the rig's generator, which writes the handling figures into each gun's arms.
// Adding a gun is a row here, its model in the rig's generator and its sounds.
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
    // The armory's scene (tools/screens) shows these:
    std::string_view role;      // the armory's line about the gun
    std::string_view skinList;  // the armory's field with the gun's skin textures
    // How the gun handles in the hand. The rig's generator (tools/rig/make_player_rig.py)
    // reads these from this table into the gun's arms object, beside the model's own
    // geometry (positions, muzzle, case port).
    std::string_view model;                   // the rig's model of the gun (tools/rig)
    std::string_view fireSound, reloadSound;  // the shot's and the reload's sounds
    float fireSeconds;              // the shot clip: at most one shot per this many seconds
    float reloadSeconds;            // the reload clip
    float range, force;             // the rays' reach and the push they give
    float spreadNormal, spreadAim;  // the rays' spread from the hip and aimed
    float recoilFactor;             // the camera's kick per shot, times the pose's
    float kick;                     // how far the shot clip throws the gun back (degrees)
    float sightHeight;           // the line of sight's height in the model; 0: a set aim position
    float aimFOV, weaponAimFOV;  // the zoom: both cameras' fields of view aimed
    int reserveAmmo;             // rounds carried besides the magazine at the start
    float runPitch;              // how far the gun tips while running (degrees, x 0.7)

    bool alwaysOwned() const { return ownershipKey.empty(); }
    int damageAt(int level) const { return baseDamage + damagePerLevel * level; }
    int clipAt(int level) const { return baseClip + clipPerLevel * level; }
};

inline constexpr int kGunCount = 7;

// clang-format off
inline constexpr std::array<GunRow, kGunCount> kGunTable{{
//   #  name              arms object      ownership        damage key       clip key
//      damage: base step cap bar   clip: base step cap bar  price upgrade shop
//      the armory's line about it, its skins
//      model      fire sound     reload sound     fire  reload range force
//      spread: hip aimed  recoil kick sight  zoom: main weapon  reserve run
    {0, "Pistol",         "arms@pistol",   "",              "PistolDamage",  "PistolClipsize",
         10,   1, 15,  25,          10, 2, 10, 30,           0,    500,  0,
        "Sidearm. Quick to draw, always with you.", "S_Pistol1",
        "pistol",  "shot_pistol", "reload_pistol", 0.24, 1.5,  80,   300,
        0.05, 0.012, 6, 7, 0.062, 45, 28, 120, 25},
    {1, "Double Pistol",  "arms@pistol3",  "Pistol3locked", "Pistol3Damage", "Pistol3Clipsize",
         10,   1, 15,  25,          20, 4, 10, 60,           500,  500,  1,
        "Two pistols at once: twice the lead.", "S_Pistol3",
        "pistol3", "shot_pistol", "reload_pistol", 0.16, 2.0,  80,   300,
        0.06, 0.02, 5, 5, 0, 45, 28, 160, 25},
    {2, "Submachine Gun", "arms@smg",      "",              "SmgDamage",     "SmgClipsize",
         20,   2, 15,  50,          15, 5,  5, 40,           0,    3000, 0,
        "Fast and light for close quarters.", "S_Smg",
        "smg",     "shot_smg",    "reload_smg",    0.075, 1.9, 70,   300,
        0.07, 0.03, 3, 2.5, 0.058, 45, 28, 240, 30},
    {3, "PDR",            "arms@PDR",      "Pdrlocked",     "PDRDamage",     "PDRClipsize",
         15,   3, 15,  60,          20, 5,  5, 45,           3000, 3000, 4,
        "Compact rifle with a deep magazine.", "S_Pdr",
        "PDR",     "shot_smg",    "reload_smg",    0.09, 2.1,  90,   400,
        0.06, 0.02, 3.5, 3, 0.096, 45, 28, 220, 30},
    {4, "SCAR Rifle",     "arms@SCrifle",  "Scriflelocked", "SCrifleDamage", "SCrifleClipsize",
         50,   5, 10, 100,          20, 5,  6, 50,           1000, 1000, 2,
        "Battle rifle: hard hits at range.", "S_Scrifle",
        "SCrifle", "shot_rifle",  "reload_rifle",  0.12, 2.4,  150,  600,
        0.05, 0.008, 5, 4, 0.09, 45, 28, 200, 35},
    {5, "CQ16",           "arms@CQ16",     "CQ16locked",    "CQ16Damage",    "CQ16Clipsize",
         40,   4, 10,  80,           5, 2, 10, 25,           5000, 5000, 5,
        "Assault rifle for every fight.", "S_Cq16",
        "CQ16",    "shot_rifle",  "reload_rifle",  0.32, 2.3,  150,  700,
        0.045, 0.006, 9, 6, 0.08, 45, 28, 100, 35},
    {6, "AM Rifle",       "arms@AMrifle",  "AMriflelocked", "AMrifleDamage", "AMrifleClipsize",
        100, 100,  5, 500,           2, 1, 10, 12,           2000, 2000, 3,
        "Anti-materiel rifle: one shot, one kill.", "S_Amrifle",
        "AMrifle", "shot_sniper", "reload_sniper", 1.1, 3.2,   300,  2500,
        0.09, 0.001, 40, 12, 0.1, 20, 12, 40, 40},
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
