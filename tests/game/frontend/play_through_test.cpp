// A first run played through the screens by input-script clicks only: accept the policy,
// pick story missions, the first mission, the second character, and play; then a video
// for an even skin on the local ads overlay, closed early once and watched once.
#include <gtest/gtest.h>

#include "engine/services/local_services.h"
#include "game/progress/pref_keys.h"
#include "tests/game/frontend/screens_fixture.h"

namespace duskline {
namespace {

// Plays whole paths through the real scenes with timed input and checks the state between the
// steps. Script times count from the play() call, while each advance() adds to the same clock, so
// changing one advance() shifts the checks after it. The second test replaces the recording ads
// with local ones, which need a pump every frame and run on the runtime's unscaled time.
class PlayThrough : public test::ScreensTest {};

TEST_F(PlayThrough, FromTheSplashScreenIntoTheStoryMission) {
    open("SplashScreen");
    play(R"(0.3 click Canvas/PolicyPanel/Card/AcceptButton
            3.5 click Canvas/StoryButton
            5.0 click Canvas/StoryPanel/Level1
            6.5 click Canvas/NextCharacter
            6.7 click Canvas/CharacterPanel/PlayButton
        )");
    // The checks fall between the clicks: 3.2 s comes before the story click at 3.5, 4.8 before
    // the level click at 5.0, 6.3 before the character click at 6.5, and 6.6 before play at 6.7.
    advance(3.2);
    EXPECT_EQ(sceneName(), "MainMenu");
    advance(1.6);
    EXPECT_EQ(sceneName(), "LevelSelection");
    EXPECT_EQ(gm().Mode, 2);
    advance(1.5);
    EXPECT_EQ(sceneName(), "PlayerSelection");
    EXPECT_EQ(gm().CurrentLevel, 1);
    advance(0.3);
    EXPECT_TRUE(shown("CharacterStand/Shade"));
    EXPECT_FALSE(shown("CharacterStand/Ranger"));
    advance(3.0);
    EXPECT_EQ(sceneName(), "NightSurvival");
    EXPECT_EQ(gm().CurrentPlayer, 2);
    EXPECT_EQ(gm().SessionStatus, 1);
    for (const char* e : {"main_menu_ended", "level_selection_ended", "player_selection_ended"})
        EXPECT_TRUE(logged(e)) << e;
}

TEST_F(PlayThrough, AnEvenSkinNeedsTheWholeVideo) {
    dusk::LocalAdvertising ads([this] { return rt->time().unscaledTime; });
    dusk::Services local{ads, services, services, services, &ads, nullptr};
    rt->context().setServices(&local);
    rt->addFrameHook(dusk::Runtime::Stage::BeginFrame, [&ads] { ads.pump(); });
    haveSave(SaveData(1, 1, 1, 0));
    open("PlayerSelection");
    const std::string skin = "Canvas/GunPanel/Skins/Frame/List/Skin2";
    // The screen's full-screen ad is not shown so soon after the start.
    play(R"(0.3  click Canvas/CharacterPanel/GunsButton
            0.5  click Canvas/GunPanel/Skins/Frame/List/Skin2
            1.5  back
            2.0  click Canvas/GunPanel/Skins/Frame/List/Skin2
        )");
    advance(1.0);
    EXPECT_TRUE(shown("AdvertisingFront/Video"));
    EXPECT_FALSE(shown("AdvertisingFront/Video/Close")) << "no close button before the end";
    EXPECT_EQ(text("AdvertisingFront/Video/Timer"), "Reward in 5");
    advance(0.7);  // the back key left the video early
    EXPECT_FALSE(shown("AdvertisingFront/Video"));
    EXPECT_TRUE(shown("Canvas/GunPanel")) << "the back key belonged to the video";
    EXPECT_EQ(prefs().getInt("Gun02"), 0);

    advance(0.5 + dusk::LocalAdvertising::kRewardedSeconds);
    EXPECT_TRUE(shown("AdvertisingFront/Video/Close"));
    play("0.1 click AdvertisingFront/Video/Close\n");
    advance(0.3);
    EXPECT_EQ(prefs().getInt("Gun02"), 1);
    EXPECT_FALSE(shown(skin + "/Lock"));
    rt->context().setServices(&serviceSet);
}

}  // namespace
}  // namespace duskline
