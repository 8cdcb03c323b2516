// A won battle that reaches the rank's limit promotes when the rank bar has filled; a
// player who leaves the victory panel before that keeps the promotion and the power left
// over, whichever way the scene is left, as a fresh start of the game finds them.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

#include "engine/core/prefs.h"
#include "engine/core/runtime.h"
#include "game/modes/game_controller.h"
#include "game/progress/pref_keys.h"
#include "tests/support/game_fixture.h"

namespace duskline {
namespace {

class Promotion : public test::GameTest, protected test::RecordedServices {
  protected:
    void SetUp() override {
        GameTest::SetUp();
        install(*rt);
    }
    GameController& controller() {
        dusk::GameObject* o = rt->findWithTag("GameController");
        GameController* c = o ? o->getComponent<GameController>() : nullptr;
        if (!c) throw std::runtime_error("no team-battle controller in the scene");
        return *c;
    }
    // The game closed and started again on the same data folder.
    void restart() {
        rt.reset();
        GameManager::ResetForTests();
        SaveData::ClearInstance();
        rt = std::make_unique<dusk::Runtime>(config());
        SaveLoad::EnsureLoaded();
    }
};

TEST_F(Promotion, AWinThatReachesTheLimitIsKeptHoweverTheVictoryPanelIsLeft) {
    struct Case {
        const char* how;
        std::function<void()> leave;
    };
    const Case cases[] = {
        {"waits for the bar", [this] { advance(8.0); }},
        {"Menu", [this] { click("Canvas/MenuButtons/Menu"); }},
        {"Next", [this] { click("Canvas/NextButtons/Next"); }},
        {"retry", [this] { controller().RetryLevel(); }},
        {"another scene load", [this] { rt->loadScene("LevelSelection"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        restart();
        saved(1);  // rank 1 (limit 100), power 0
        rt->prefs().setInt(keys::kRankPower, 0);
        ASSERT_TRUE(rt->loadSceneNow("BoxP5"));
        frames(1);
        // Ten enemies down, all by the player's own hand, as the soldiers' hooks count them:
        // 50 + 10 x 10 = 150 power, 100 to the limit and 50 over.
        controller().Mykills = 10;
        controller().Playerkills = gm().pvpCounter;
        advance(7.5);  // the win delay and the panel's 5 s: its buttons are up
        ASSERT_TRUE(shown("Canvas/MenuButtons"));
        EXPECT_EQ(SaveLoad::EnsureLoaded().Level1, 1) << "the bar has not filled yet";
        c.leave();
        frames(2);
        restart();
        EXPECT_EQ(SaveLoad::EnsureLoaded().Level1, 2);
        EXPECT_EQ(rt->prefs().getInt(keys::kRankPower), 50);
    }
}

}  // namespace
}  // namespace duskline
