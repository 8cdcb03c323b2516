// The team-battle controller on its real scene with the rank, rank power and coins a
// digest-valid save or a hand-edited preference store can hold though play never makes them:
// the battle ends, pays and moves the rank without wrapping or overflowing.
#include <gtest/gtest.h>

#include <limits>

#include "engine/core/log.h"
#include "engine/core/prefs.h"
#include "game/modes/game_controller.h"
#include "game/progress/pref_keys.h"
#include "tests/support/game_fixture.h"

namespace duskline {
namespace {

constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();

using BattleExtremes = test::GameTest;

TEST_F(BattleExtremes, ExtremeRankPowerAndCoinsEndTheBattleWithinRange) {
    struct Case {
        std::int32_t rank, power, coins;
        bool lost;
    } cases[] = {
        {kMax, kMax, kMax, false}, {kMax, kMin, kMin, false}, {kMin, kMin, kMin, false},
        {kMin, kMax, 0, false},    {0, 0, 0, false},          {-5, kMin, 0, false},
        {-5, kMax, kMax, true},    {1, kMax, 0, false},       {1000, -1, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "rank " << c.rank << ", power " << c.power << ", coins "
                                        << c.coins << (c.lost ? ", lost" : ""));
        GameManager::ResetForTests();
        SaveData::SetInstance(SaveData(c.rank, 1, 1, c.coins));
        SaveLoad::SaveProgress();
        GameManager::Instance().Initialized = true;
        GameManager::Instance().pvpCounter = 10;
        rt->prefs().setInt(keys::kRankPower, c.power);
        ASSERT_TRUE(rt->loadSceneNow("BoxP5"));
        frames(2);
        auto* holder = rt->findWithTag("GameController");
        ASSERT_TRUE(holder);
        auto* battle = holder->getComponent<GameController>();
        ASSERT_TRUE(battle);
        battle->Mykills = 7;
        if (c.lost)
            GameManager::Instance().GameLoose(0);
        else
            GameManager::Instance().TaskComplete();
        advance(15.0);
        const SaveData& after = *SaveData::Instance();
        EXPECT_GE(after.Level1, c.rank) << "the rank never goes down or wraps";
        if (c.coins >= 0) {
            EXPECT_GE(after.Coins, c.coins);
        }
    }
}

}  // namespace
}  // namespace duskline
