// The team-battle controller: decision, announcer voices, end sequence, kill split, unlocks
// and rank power, driven by setting the scores frame by frame as the soldiers' hooks do.
#include <numeric>

#include "game/progress/pref_keys.h"
#include "tests/game/modes/battle_fixture.h"

namespace duskline::test {
namespace {

struct Score {
    int enemy, players;
};

// Each test sets the public counters itself, a frame per score, and then reads the panels,
// recorded voices, events, prefs and save the controller leaves behind.
class GameControllerTest : public BattleTest {
  protected:
    // Plays the scores one frame each, then the end sequence out.
    void play(GameController& c, std::initializer_list<Score> steps) {
        // The first frame runs before any score is written, so the controller has started its
        // battle by the time it sees a counter change.
        frames(1);  // battle start
        for (const Score& s : steps) {
            // Once the battle is decided the remaining steps are skipped, so a script cannot
            // overwrite counters the controller has already settled.
            if (c.stopUpdate) break;
            c.EnemyKills = s.enemy;
            c.Playerkills = s.players;
            frames(1);
        }
        // Long enough for the delayed end sequence, so callers can check the result panel straight
        // away.
        advance(12.0);
    }
    // Rows 0 to 3 hold the allies; row 4 of the same block is the player's own count and is left
    // out. std::stoi throws if a row holds no number, which fails the test.
    int allyKills(dusk::GameObject* panel) {
        int sum = 0;
        for (int row = 0; row < 4; ++row) sum += std::stoi(text(panel, {1, row, 0}));
        return sum;
    }
    // Voices 0 and 10 are the start voices, so dropping them leaves the score and result voices in
    // the order they played.
    std::vector<int> scoreVoices() {
        std::vector<int> v;
        for (int n : voicesPlayed())
            if (n != 0 && n != 10) v.push_back(n);
        return v;
    }
};

TEST_F(GameControllerTest, ScoreVoicesDependOnTheTargetAndPlayOncePerBattle) {
    struct Case {
        const char* name;
        int target;
        std::vector<Score> steps;
        std::vector<int> voices;  // besides the start voice, in order
    };
    // Voices belong to exact scores: in the fourth case the enemy goes from 0 to 34, past 15 and
    // 25, and only 35 (6) and the loss (9) are heard. In the third, 15:16 gives 3, the tie at 25
    // gives nothing, 37 gives 5 although it holds for two frames, and the win gives 8.
    const std::vector<Case> cases = {
        {"target 10: the enemy wins before 15", 10, {{5, 3}, {10, 4}}, {9}},
        {"target 20: trailing at 15, no 25", 20, {{15, 10}, {16, 10}, {20, 12}}, {4, 9}},
        {"target 40: leading at 15, tie at 25, 37 reached",
         40,
         {{15, 16}, {15, 17}, {25, 25}, {26, 30}, {30, 37}, {31, 37}, {31, 40}},
         {3, 5, 8}},
        {"target 40: the enemy at 35 while trailing", 40, {{34, 30}, {35, 30}, {40, 34}}, {6, 9}},
        {"a tie at 15 stays silent later too", 20, {{15, 15}, {14, 15}, {15, 14}, {20, 14}}, {9}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        GameManager::ResetForTests();
        GameController& c = battle(k.target);
        frames(1);
        for (const Score& s : k.steps) {
            if (c.stopUpdate) break;
            c.EnemyKills = s.enemy;
            c.Playerkills = s.players;
            frames(1);
        }
        advance(12.0);
        EXPECT_EQ(scoreVoices(), k.voices);
        // scoreVoices() hides the start voice, so it is checked here; either of the two is
        // accepted.
        const int start = voicesPlayed().front();
        EXPECT_TRUE(start == 0 || start == 10);
    }
}

TEST_F(GameControllerTest, ALossRunsEachEndStepOnceEvenWhenBothSidesReachTheTarget) {
    GameController& c = battle(10);
    c.Mykills = 3;
    // Both sides reach 10 in the same frame, and the enemy's score decides: the result is a loss.
    play(c, {{9, 9}, {10, 10}});
    EXPECT_EQ(gm().GameStatus, kStatusLost);
    EXPECT_TRUE(gm().levelend);
    EXPECT_EQ(gm().GameStatusOn, 1);
    EXPECT_TRUE(lost->activeSelf());
    EXPECT_FALSE(won->activeSelf());
    EXPECT_TRUE(ending->activeSelf());
    EXPECT_FALSE(team1->activeSelf());
    EXPECT_FALSE(team2->activeSelf());
    EXPECT_EQ(scoreVoices(), std::vector<int>{9});
    EXPECT_EQ(events(),
              std::vector<std::string>{"logEvent(pvp_mode_10_failed, pvp_mode_10_failed, failed)"});
    EXPECT_EQ(interstitials(), 1);
    // The allies make up what the player did not score: 7 + 3 = 10.
    EXPECT_EQ(allyKills(lost) + std::stoi(text(lost, {1, 4, 0})), 10);
    EXPECT_EQ(text(lost, {1, 4, 0}), "3");
    // Loss figures: 0, 0, 0 and the kill coins K = 3 × (2 + 5).
    EXPECT_EQ(text(lost, {0, 0, 0}), "0");
    EXPECT_EQ(text(lost, {0, 3, 0}), "21");
    // A loss pays the kill coins once; a win pays them twice.
    EXPECT_EQ(save().Coins, 21);
    EXPECT_FALSE(killsHud->activeSelf());
    EXPECT_EQ(rt->prefs().getInt(keys::kRankPower), 0);
}

// The HUD boxes follow the scores as they change and keep the deciding score once the
// battle is decided, even though the winner's counter is zeroed and the hooks go on counting.
TEST_F(GameControllerTest, TheScoreBoxesFollowTheScoresAndFreezeAtTheDecision) {
    GameController& c = battle(10);
    frames(1);
    EXPECT_EQ(text(c.Ekill.get(), {0}), "0");
    EXPECT_EQ(text(c.Pkill.get(), {0}), "0");
    c.EnemyKills = 3;
    frames(1);
    EXPECT_EQ(text(c.Ekill.get(), {0}), "3");
    EXPECT_EQ(text(c.Pkill.get(), {0}), "0");
    c.Playerkills = 10;
    frames(1);
    ASSERT_TRUE(c.stopUpdate);
    EXPECT_EQ(c.Playerkills, 0);
    c.EnemyKills = 4;  // a late team kill
    frames(3);
    EXPECT_EQ(text(c.Ekill.get(), {0}), "3");
    EXPECT_EQ(text(c.Pkill.get(), {0}), "10");
}

// Winning at 10 opens 20, winning at 20 opens 40, and winning at 40 opens neither.
TEST_F(GameControllerTest, AWinUnlocksTheNextBattleSizeOnlyFrom10And20) {
    struct Case {
        int target;
        int pvp20, pvp40;
    };
    for (const Case& k : {Case{10, 1, 0}, Case{20, 0, 1}, Case{40, 0, 0}}) {
        SCOPED_TRACE(k.target);
        GameManager::ResetForTests();
        SaveData::ClearInstance();
        // The prefs belong to the runtime, which lives through all three cases. Without this reset
        // the flag set by the win at 10 would still be 1 in the case for 20, which expects 0.
        rt->prefs().setInt(keys::kPvp20Open, 0);
        rt->prefs().setInt(keys::kPvp40Open, 0);
        GameController& c = battle(k.target);
        play(c, {{1, k.target}});
        EXPECT_EQ(rt->prefs().getInt(keys::kPvp20Open), k.pvp20);
        EXPECT_EQ(rt->prefs().getInt(keys::kPvp40Open), k.pvp40);
        EXPECT_TRUE(won->activeSelf());
        EXPECT_TRUE(ending->activeSelf());
        EXPECT_EQ(events().size(), 1u);
        EXPECT_EQ(interstitials(), 1);
    }
}

TEST_F(GameControllerTest, TheKillSplitAddsUpToTheTargetAndNeverGoesNegative) {
    struct Case {
        int mykills;
        int allies;  // sum of the four ally rows
    };
    // With 26 own kills against a target of 20 the allies' share stops at 0 instead of becoming
    // -6, while the player's row still shows 26.
    for (const Case& k : {Case{0, 20}, Case{7, 13}, Case{20, 0}, Case{26, 0}}) {
        SCOPED_TRACE(k.mykills);
        GameManager::ResetForTests();
        GameController& c = battle(20);
        c.Mykills = k.mykills;
        play(c, {{2, 20}});
        EXPECT_EQ(allyKills(won), k.allies);
        // Checked row by row, because a sum of 0 could hide a negative row balanced by a positive
        // one.
        for (int row = 0; row < 4; ++row) EXPECT_GE(std::stoi(text(won, {1, row, 0})), 0);
        EXPECT_EQ(text(won, {1, 4, 0}), std::to_string(k.mykills));
    }
}

// The figures fit G = 50 × rank + kills × (2 × rank + 8) and K = kills × (2 × rank + 5), with a
// win paying 2 × K coins. For rank 2 with 3 kills, G = 100 + 36 = 136 and K = 27, so power goes
// from 200 to 336 and coins to 54.
TEST_F(GameControllerTest, RankPowerWorkedFigures) {
    struct Case {
        int rank, power, kills;
        int rankAfter, powerAfter, coinsAfter;
    };
    const Case cases[] = {
        {1, 0, 5, 2, 0, 70},         // G = 100 = room: promoted with nothing left
        {1, 0, 10, 2, 50, 140},      // G = 150: 50 of 500 carried over
        {2, 200, 3, 2, 336, 54},     // G = 136 < 300
        {1, 0, 60, 2, 0, 840},       // leftover 550 >= 500 is dropped
        {3, 120, 4, 3, 326, 88},     // K = 44, paid twice on a win
        {100, 44500, 0, 101, 0, 0},  // G = 5000 = room: to rank 101, which keeps 100's limit
    };
    for (const Case& k : cases) {
        SCOPED_TRACE("rank " + std::to_string(k.rank) + ", kills " + std::to_string(k.kills));
        GameManager::ResetForTests();
        haveSave(SaveData(k.rank, 1, 1, 0));
        // Rank and power must be stored before battle(), which has the rank's limit loaded by the
        // time it returns.
        rt->prefs().setInt(keys::kRankPower, k.power);
        GameController& c = battle(10);
        c.Mykills = k.kills;
        play(c, {{0, 10}});
        // The promotion waits for the rank bar to fill, so more time is needed after the end
        // sequence.
        advance(12.0);
        EXPECT_EQ(save().Level1, k.rankAfter);
        EXPECT_EQ(gm().CurrentLevel, k.rankAfter);
        EXPECT_EQ(rt->prefs().getInt(keys::kRankPower), k.powerAfter);
        EXPECT_EQ(save().Coins, k.coinsAfter);
        EXPECT_EQ(text(won, {0, 6, 1, 0}), std::to_string(k.rankAfter));
        EXPECT_FALSE(
            dusk::Log::contains(dusk::LogLevel::Error, "Error: fillamount greater than total"));
        EXPECT_GE(barFill(won), 0.0f);
        EXPECT_LE(barFill(won), 1.0f);
    }
}

TEST_F(GameControllerTest, RanksAboveTheTableKeepTheTopLimitAndARankBelowOneIsReported) {
    haveSave(SaveData(150, 1, 1, 0));
    GameController& c = battle(10);
    EXPECT_FLOAT_EQ(c.CurrentPowerValueLimit, 49500.0f);
    // This must come before the rank 0 battle below, which logs the very message that has to be
    // absent here.
    EXPECT_FALSE(
        dusk::Log::contains(dusk::LogLevel::Error, "Error: calculation error in rank power"));

    GameManager::ResetForTests();
    haveSave(SaveData(0, 1, 1, 0));
    GameController& broken = battle(10);
    EXPECT_FLOAT_EQ(broken.CurrentPowerValueLimit, 0.0f);
    EXPECT_TRUE(
        dusk::Log::contains(dusk::LogLevel::Error, "Error: calculation error in rank power"));
    // The loss shows the rank bar with a limit of 0, so the fill has to be 0 rather than the
    // result of a division.
    play(broken, {{10, 0}});
    EXPECT_FLOAT_EQ(barFill(lost), 0.0f) << "no division by the missing limit";
}

TEST_F(GameControllerTest, ABattleStartedWithoutAKillTargetRunsToTen) {
    GameController& c = battle(0);
    frames(1);
    EXPECT_EQ(gm().pvpCounter, 10);
    // Had the target stayed 0, the opening score of 0 to 0 would already equal it.
    EXPECT_FALSE(c.stopUpdate);
    EXPECT_EQ(
        dusk::Log::count(dusk::LogLevel::Warning, "No kill target chosen: this battle runs to 10"),
        1u);
}

TEST_F(GameControllerTest, DestroyAllPlayersTakesOneBodyAtATime) {
    GameController& c = battle(10);
    scene->createObject("Soldier_Ragdoll");
    c.destroyallplayers();
    // The destroyed body is gone only after a frame has passed; the second call then finds none
    // and logs "destroyNOT".
    frames(1);
    c.destroyallplayers();
    const std::vector<std::string> want{"enter", "destroy", "enter", "destroyNOT"};
    std::vector<std::string> got;
    // rfind with position 0 matches only at the start of the text, so it picks up both "destroy"
    // and "destroyNOT" and skips other log lines.
    for (const auto& l : dusk::Log::lines())
        if (l.text == "enter" || l.text.rfind("destroy", 0) == 0) got.push_back(l.text);
    EXPECT_EQ(got, want);
}

}  // namespace
}  // namespace duskline::test
