// The back key and Cancel while an ad is on screen: they close the ad and nothing beneath
// it hears them; with no ad they reach the screen as before.
#include "engine/ui_draw/ad_overlay.h"

#include <gtest/gtest.h>

#include "engine/core/prefs.h"
#include "engine/services/local_services.h"
#include "engine/services/recording_services.h"
#include "engine/ui_draw/focus.h"
#include "tests/support/ui_fixture.h"

namespace dusk {
namespace {

class AdOverlayTest : public test::UiTest {
  protected:
    void SetUp() override {
        UiTest::SetUp();
        ads.setPacing({0.0, 0.0});
        rt->context().setServices(&serviceSet);
        // As the app's frame begins: the services' callbacks, the focus, then the game's
        // own answer to the back key (a pause or an exit dialog).
        test::feedInput(*rt, input, [this] {
            ads.pump();
            focus.update(*rt, 1280, 720);
            if (input.backPressed()) ++gameBacks;
        });
        // A dialog with its back button, the screen a player would be on.
        GameObject* canvas = element("Canvas", nullptr, {0.5f, 0.5f}, {1280, 720});
        canvas->addComponent<FocusScope>();
        GameObject* no = element("No", canvas, {0.5f, 0.5f}, {200, 80});
        no->addComponent<Image>();
        auto* b = no->addComponent<Button>();
        b->cancel = true;
        b->clickListeners.add([this] { ++dialogBacks; });
        rt->createObject("Ads")->addComponent<AdOverlay>();
        frames(2);
    }
    void TearDown() override {
        rt->context().setServices(nullptr);
        UiTest::TearDown();
    }

    enum class Key { DesktopEscape, PhoneBack, PadB };
    // One press and release of the key, fed the way the device layer feeds it.
    void press(Key key) {
        if (key != Key::PadB) input.pressBack();
        if (key != Key::PhoneBack) input.setButton(FocusNavigator::kCancel, true);
        frames(1);
        input.setButton(FocusNavigator::kCancel, false);
        frames(1);
    }

    LocalAdvertising ads{[this] { return rt->time().unscaledTime; }};
    RecordingServices others;
    Services serviceSet{ads, others, others, others, &ads, nullptr};
    FocusNavigator focus;
    int gameBacks = 0, dialogBacks = 0;
};

TEST_F(AdOverlayTest, TheBackKeyOrCancelClosesOnlyTheAdOnScreen) {
    struct Case {
        const char* name;
        AdShowing::Kind ad;
        Key key;
    };
    const Case cases[] = {
        {"card, Escape", AdShowing::Kind::FullScreen, Key::DesktopEscape},
        {"card, phone back", AdShowing::Kind::FullScreen, Key::PhoneBack},
        {"card, pad B", AdShowing::Kind::FullScreen, Key::PadB},
        {"video, Escape", AdShowing::Kind::RewardedVideo, Key::DesktopEscape},
        {"video, phone back", AdShowing::Kind::RewardedVideo, Key::PhoneBack},
        {"video, pad B", AdShowing::Kind::RewardedVideo, Key::PadB},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gameBacks = dialogBacks = 0;
        int paid = 0;
        if (c.ad == AdShowing::Kind::FullScreen)
            ads.showInterstitial(1);
        else
            ads.showRewardedVideo(2, [&paid] { ++paid; });
        advance(1.0);
        ASSERT_EQ(ads.showing().kind, c.ad);
        press(c.key);
        EXPECT_EQ(ads.showing().kind, AdShowing::Kind::None) << "the ad is still on screen";
        EXPECT_EQ(dialogBacks, 0) << "the dialog beneath closed too";
        EXPECT_EQ(gameBacks, 0) << "the game saw the back key too";
        advance(LocalAdvertising::kRewardedSeconds + 1.0);
        EXPECT_EQ(paid, 0) << "a video left early pays nothing";
        // With the ad gone the same key reaches the screen again.
        press(c.key);
        EXPECT_EQ(dialogBacks + gameBacks, c.key == Key::DesktopEscape ? 2 : 1);
    }
}

// The pacing comes from the preference store where it was set there; a value under a
// second is no setting and leaves the default.
TEST_F(AdOverlayTest, StoredPacingIsHandedToTheService) {
    ads.setPacing({});
    rt->prefs().setFloat(AdOverlay::kIntervalKey, 120.0f);
    rt->prefs().setFloat(AdOverlay::kGraceKey, 0.5f);
    rt->createObject("MoreAds")->addComponent<AdOverlay>();
    EXPECT_EQ(ads.pacing().minInterval, 120.0);
    EXPECT_EQ(ads.pacing().startGrace, 60.0);
}

}  // namespace
}  // namespace dusk
