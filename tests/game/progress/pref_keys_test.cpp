// The preference-key registry: gun table, skin keys, and what a fresh store reads.
#include "game/progress/pref_keys.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "engine/core/prefs.h"

namespace duskline {
namespace {

// Holds the registry to names, caps and keys written out here, so that a renamed key or a changed
// cap fails a test. The first test walks the gun rows by index, the second builds the skin keys,
// and the third gathers both with the remaining keys to look for collisions and to read them from
// an empty store.
TEST(PrefKeys, GunTableInOrder) {
    const char* names[] = {"Pistol",     "Double Pistol", "Submachine Gun", "PDR",
                           "SCAR Rifle", "CQ16",          "AM Rifle"};
    const int damageCaps[] = {15, 15, 15, 15, 10, 10, 5};
    const int clipCaps[] = {10, 10, 5, 5, 6, 10, 10};
    for (int i = 0; i < keys::kGunCount; ++i) {
        SCOPED_TRACE(i);
        auto g = gunRow(i);
        // Stops the test on an absent row, since the lines below dereference it.
        ASSERT_TRUE(g);
        EXPECT_EQ(g->index, i);
        EXPECT_EQ(g->name, names[i]);
        EXPECT_EQ(g->damageCap, damageCaps[i]);
        EXPECT_EQ(g->clipSizeCap, clipCaps[i]);
        EXPECT_EQ(g->alwaysOwned(), i == 0 || i == 2);
    }
    // Valid indices run from 0 to 6, so these are the nearest misses on either side.
    EXPECT_FALSE(gunRow(-1));
    EXPECT_FALSE(gunRow(7));
    EXPECT_EQ(kGunTable[1].ownershipKey, "Pistol3locked");
    EXPECT_EQ(kGunTable[4].damageKey, "SCrifleDamage");
    EXPECT_EQ(kGunTable[3].clipSizeKey, "PDRClipsize");
}

TEST(PrefKeys, SkinKeys) {
    // Guns count from 0 and skins from 1: gun 6 with skin 7 gives "Gun67".
    EXPECT_EQ(keys::skinKey(6, 7), "Gun67");
    EXPECT_EQ(keys::skinKey(0, 1), "Gun01");
    EXPECT_EQ(keys::skinKey(3, 3), "Gun33");
    std::set<std::string> all;
    for (int g = 0; g < keys::kGunCount; ++g)
        for (int s = 1; s <= keys::kSkinsPerGun; ++s) all.insert(keys::skinKey(g, s));
    // The set drops duplicates, so two pairs sharing a key would leave fewer than 7 * 7 = 49.
    EXPECT_EQ(all.size(), 49u);
}

// A fresh installation: every key of the registry reads 0, and the keys are all distinct.
TEST(PrefKeys, EveryKeyReadsZeroOnAFreshStore) {
    dusk::PrefStore store;
    std::set<std::string> intKeys = {std::string(keys::kPolicyAccepted),
                                     std::string(keys::kPvp20Open), std::string(keys::kPvp40Open),
                                     std::string(keys::kRankPower)};
    std::size_t expected = 4;
    for (const auto& g : kGunTable) {
        // The comma keeps the insert and its count under the same condition.
        if (!g.alwaysOwned()) intKeys.insert(std::string(g.ownershipKey)), ++expected;
        intKeys.insert(std::string(g.damageKey));
        intKeys.insert(std::string(g.clipSizeKey));
        expected += 2;
        for (int s = 1; s <= keys::kSkinsPerGun; ++s) intKeys.insert(keys::skinKey(g.index, s));
        expected += keys::kSkinsPerGun;
    }
    // Seven guns, two of them always owned, give 4 + 5 + 14 + 49 = 72 keys.
    EXPECT_EQ(intKeys.size(), expected);
    for (const auto& k : intKeys) EXPECT_EQ(store.getInt(k), 0) << k;
    EXPECT_EQ(store.getFloat(keys::kNormalSensitivity), 0.0f);
    EXPECT_EQ(store.getFloat(keys::kScopeSensitivity), 0.0f);
}

}  // namespace
}  // namespace duskline
