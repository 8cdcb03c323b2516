// Level selection on its real scene: which story and battle buttons are open, and what a
// choice starts.
#include "game/frontend/level_selection.h"

#include <gtest/gtest.h>

#include "engine/ui/slider.h"
#include "game/progress/pref_keys.h"
#include "tests/game/frontend/screens_fixture.h"

namespace duskline {
namespace {

// These tests load the real LevelSelection scene, let it run, then read its objects or click them
// as a player would. What the scene depends on (the mode, the save, the stored keys or the
// platform) is set before it is opened. The frames that follow let the screen act on that state.
// Mode 2 leads to the story panel and mode 1 to the battle panel.
class LevelSelect : public test::ScreensTest {
  protected:
    LevelSelection& screen() { return *rt->find("LevelSelection")->getComponent<LevelSelection>(); }
};

TEST_F(LevelSelect, StoryButtonsOpenWithProgressUpToThePlayableLevels) {
    struct Case {
        bool locked;
        int level2, playable, buttons;
        int open;  // the first `open` buttons are interactable, the rest not
    };
    // With Locked set, the save's second number opens that many buttons, but no more than
    // PlayableLevels: 9 reached with 6 playable opens 6. With Locked off the save does not count,
    // so 1 reached with 4 playable opens 4.
    for (Case c : {Case{true, 1, 6, 5, 1}, Case{true, 9, 6, 8, 6}, Case{true, 3, 6, 5, 3},
                   Case{false, 1, 4, 5, 4}}) {
        SCOPED_TRACE(testing::Message() << c.locked << " " << c.level2 << " " << c.playable);
        gm().Mode = 2;
        haveSave(SaveData(1, c.level2, 1, 0));
        open("LevelSelection");
        LevelSelection& s = screen();
        // The scene has five buttons; more are copies of the last one.
        while (int(s.LevelButtons.size()) < c.buttons)
            s.LevelButtons.emplace_back(
                rt->instantiate(*s.LevelButtons.back()->gameObject(),
                                s.LevelButtons.back()->gameObject()->parent())
                    ->getComponent<dusk::Button>());
        // Set after the scene loads but before its next frame, because the expected button states
        // rest on these values and not on the scene's own.
        s.Locked = c.locked;
        s.PlayableLevels = c.playable;
        frames(1);
        for (int i = 0; i < c.buttons; ++i)
            EXPECT_EQ(s.LevelButtons[i]->interactable, i < c.open) << i;
        EXPECT_TRUE(shown("Canvas/StoryPanel"));
        EXPECT_FALSE(shown("Canvas/BattlePanel"));
    }
    // Reads the scene left by the last case, where four of five buttons are open, so Level5 is the
    // one still locked.
    EXPECT_FALSE(shown("Canvas/StoryPanel/Level1/Lock"));
    // A locked card says what opens it.
    EXPECT_TRUE(shown("Canvas/StoryPanel/Level5/Lock"));
    EXPECT_EQ(text("Canvas/StoryPanel/Level5/Lock/Strip/Opens"), "Finish mission 4 to open");
}

TEST_F(LevelSelect, BattleButtonsOpenByTheirKeys) {
    for (auto [pvp20, pvp40] : {std::pair{0, 0}, {1, 0}, {1, 1}}) {
        prefs().setInt(keys::kPvp20Open, pvp20);
        prefs().setInt(keys::kPvp40Open, pvp40);
        gm().Mode = 1;
        open("LevelSelection");
        frames(1);
        EXPECT_TRUE(shown("Canvas/BattlePanel"));
        EXPECT_TRUE(interactable("Canvas/BattlePanel/pvp10"));
        EXPECT_EQ(interactable("Canvas/BattlePanel/pvp20"), pvp20 == 1);
        EXPECT_EQ(interactable("Canvas/BattlePanel/pvp40"), pvp40 == 1);
        EXPECT_EQ(shown("Canvas/BattlePanel/pvp20/Lock"), pvp20 != 1);
        EXPECT_EQ(shown("Canvas/BattlePanel/pvp40/Lock"), pvp40 != 1);
    }
    // The last pair opened pvp40, so its lock is hidden here; the text is read all the same. The
    // click below also needs that pair to come last.
    EXPECT_EQ(text("Canvas/BattlePanel/pvp40/Lock/Strip/Opens"), "Win a 20-kill battle to open");
    click("Canvas/BattlePanel/pvp40");
    EXPECT_EQ(gm().pvpCounter, 40);
    EXPECT_TRUE(logged("pvp_mode_40_selected"));
    EXPECT_TRUE(shown("Canvas/LoadingScreen"));
    advance(3.0);
    EXPECT_EQ(sceneName(), "BoxP5");
}

TEST_F(LevelSelect, AStoryLevelLoadsBehindTheBarAndBackGoesToTheMenu) {
    gm().Mode = 2;
    haveSave(SaveData(1, 2, 1, 0));
    open("LevelSelection");
    frames(1);
    EXPECT_TRUE(logged("level_selection_started"));
    EXPECT_EQ(services.callTexts()[0], "showInterstitial(2)");
    click("Canvas/StoryPanel/Level2");
    EXPECT_EQ(gm().CurrentLevel, 2);
    EXPECT_EQ(gm().SessionStatus, 1);
    EXPECT_TRUE(shown("Canvas/LoadingScreen"));
    frames(1);
    auto* bar = at("Canvas/LoadingScreen/FillBar")->getComponent<dusk::Slider>();
    float last = bar->value();
    // The frame limit ends the loop if the load never finishes, and the scene check after it then
    // fails.
    while (sceneName() == "LevelSelection" && rt->time().frameCount < 600) {
        // Read before stepping, so the bar is not touched after the frame that replaces its scene,
        // and the last value seen is kept.
        last = bar->value();
        frames(1);
    }
    EXPECT_EQ(sceneName(), "PlayerSelection");
    EXPECT_FLOAT_EQ(last, 1.0f) << "the bar is full while the load waits to switch in";

    for (auto platform : {dusk::Platform::Desktop, dusk::Platform::Phone}) {
        input.setPlatform(platform);
        open("LevelSelection");
        play("0.1 back\n");
        advance(0.3);
        EXPECT_EQ(sceneName(), platform == dusk::Platform::Phone ? "MainMenu" : "LevelSelection");
    }
}

}  // namespace
}  // namespace duskline
