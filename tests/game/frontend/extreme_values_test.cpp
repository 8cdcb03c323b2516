// Values a digest-valid save or a hand-edited preference store can hold though play never
// makes them (coins and levels at the 32-bit limits, a rank of 0 or -5, a story level of
// 1000, upgrade levels far past their caps): every screen that reads them stays sensible.
#include <gtest/gtest.h>

#include <limits>

#include "game/frontend/level_selection.h"
#include "game/frontend/player_selection.h"
#include "game/progress/pref_keys.h"
#include "tests/game/frontend/screens_fixture.h"

namespace duskline {
namespace {

constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();

class ExtremeValues : public test::ScreensTest {};

TEST_F(ExtremeValues, TheMenuAndLevelSelectionShowAndOpenWithinRange) {
    struct Case {
        SaveData save;
        int openButtons;  // of the scene's five story buttons
    } cases[] = {
        {SaveData(kMax, kMax, kMax, kMax), 5},
        {SaveData(kMin, kMin, kMin, kMin), 0},
        {SaveData(0, 0, 0, 0), 0},
        {SaveData(-5, -5, -5, -5), 0},
        {SaveData(1, 1000, 1, 0), 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.save.Level1 << " " << c.save.Level2 << " " << c.save.Coins);
        GameManager::ResetForTests();
        haveSave(c.save);
        open("MainMenu");
        frames(1);
        EXPECT_EQ(text("Canvas/Coins/Amount"), std::to_string(c.save.Coins));
        EXPECT_EQ(text("Canvas/PlayerCard/Rank"), "Rank " + std::to_string(c.save.Level1));

        gm().Mode = 2;
        open("LevelSelection");
        auto& s = *rt->find("LevelSelection")->getComponent<LevelSelection>();
        s.Locked = true;
        s.PlayableLevels = 6;
        frames(1);
        int open = 0;
        for (auto& b : s.LevelButtons) open += b->interactable;
        EXPECT_EQ(open, c.openButtons);
    }
}

// Prices and stat bars come from the stored upgrade level held to 0..cap: no overflow, no
// negative price that would pay the player for buying, and no level written past the cap.
TEST_F(ExtremeValues, ArmoryPricesAndUpgradesKeepStoredLevelsWithinTheirCaps) {
    const auto pistol = *gunRow(0);
    struct Case {
        std::int32_t stored, coins;
        std::int32_t levelAfter;
    } cases[] = {
        {kMax, kMax, kMax},  // past the cap: nothing bought, the stored value left alone
        {kMin, kMax, 1},     // read as 0: the first step is bought
        {-5, 1000000, 1},    // the same
        {0, kMin, 0},        // can not pay
        {pistol.damageCap, kMax, pistol.damageCap},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.stored << " with " << c.coins << " coins");
        haveSave(SaveData(1, 1, 1, c.coins));
        prefs().setInt(pistol.damageKey, c.stored);
        auto* holder = rt->createObject("Armory");
        auto& armory = *holder->addComponent<PlayerSelection>();
        frames(1);
        armory.current_Gun = 0;
        const std::int32_t price = armory.gunsupdate(1);
        EXPECT_GE(price, 0);
        const float bar = armory.Gunspecificationnumber(1);
        EXPECT_TRUE(bar >= 0.0f && bar <= 10.0f) << bar;
        armory.GunSpecificationUpdate(1);
        EXPECT_EQ(prefs().getInt(pistol.damageKey), c.levelAfter);
        EXPECT_LE(SaveData::Instance()->Coins, c.coins) << "buying never pays the player";
        rt->destroy(holder);
        frames(1);
    }
}

}  // namespace
}  // namespace duskline
