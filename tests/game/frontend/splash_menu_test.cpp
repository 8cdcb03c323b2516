// The splash screen with its policy, the persistent ads object, the loading bar and the
// main menu, each on its real scene file.
#include <gtest/gtest.h>

#include "engine/core/files.h"
#include "game/frontend/advertising_front.h"
#include "game/frontend/main_menu.h"
#include "game/frontend/splash_screen.h"
#include "game/progress/pref_keys.h"
#include "tests/game/frontend/screens_fixture.h"

namespace duskline {
namespace {

class SplashAndMenu : public test::ScreensTest {};

TEST_F(SplashAndMenu, PolicyIsAskedUntilAcceptedOnce) {
    struct Case {
        bool written;
        int accd;
        bool waitsForPlayer;
    };
    for (Case c :
         {Case{false, 0, true}, Case{true, 2, true}, Case{true, -1, true}, Case{true, 1, false}}) {
        SCOPED_TRACE(c.accd);
        GameManager::ResetForTests();
        if (c.written) prefs().setInt(keys::kPolicyAccepted, c.accd);
        open("SplashScreen");
        advance(10.0);
        EXPECT_EQ(sceneName(), c.waitsForPlayer ? "SplashScreen" : "MainMenu");
        EXPECT_EQ(shown("Canvas/PolicyPanel"), c.waitsForPlayer);
    }

    // Accepting hides the panel, is stored, and the menu follows after the wait.
    prefs().setInt(keys::kPolicyAccepted, 0);
    open("SplashScreen");
    frames(1);
    click("Canvas/PolicyPanel/Card/AcceptButton");
    EXPECT_FALSE(shown("Canvas/PolicyPanel"));
    EXPECT_EQ(prefs().getInt(keys::kPolicyAccepted), 1);
    advance(2.0);
    EXPECT_EQ(sceneName(), "SplashScreen");
    advance(1.0);
    EXPECT_EQ(sceneName(), "MainMenu");
    // The first run made the save file while the panel was up.
    EXPECT_TRUE(std::filesystem::exists(SaveLoad::GetSavePath()));
}

TEST_F(SplashAndMenu, TheAdsObjectIsMadeOnceAndSceneCopiesGo) {
    AdvertisingFront* first = AdvertisingFront::Instance();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(AdvertisingFront::Instance(), first);
    EXPECT_EQ(rt->findObjectsOfType<AdvertisingFront>().size(), 1u);
    // Both menu scenes carry their own copy: it is destroyed as it is created.
    for (const char* scene : {"SplashScreen", "MainMenu"}) {
        open(scene);
        frames(1);
        EXPECT_EQ(AdvertisingFront::Instance(), first) << scene;
        EXPECT_EQ(rt->findObjectsOfType<AdvertisingFront>().size(), 1u) << scene;
    }
}

TEST_F(SplashAndMenu, LoadBarIsFullFromNinetyPercent) {
    for (auto [progress, fill] :
         {std::pair{0.0f, 0.0f}, {0.45f, 0.45f}, {0.89f, 0.89f}, {0.9f, 1.0f}, {1.0f, 1.0f}})
        EXPECT_FLOAT_EQ(loadBarFill(progress), fill) << progress;
}

TEST_F(SplashAndMenu, NewGameLabelsAndTheModeButtonsWait) {
    open("MainMenu");
    frames(1);
    EXPECT_EQ(text("Canvas/Coins/Amount"), "0");
    EXPECT_EQ(text("Canvas/PlayerCard/Rank"), "Rank 1");
    EXPECT_EQ(gm().pvpCounter, 10);
    EXPECT_TRUE(logged("main_menu_started"));
    auto texts = services.callTexts();
    EXPECT_EQ(texts[0], "showBanner");
    EXPECT_EQ(texts[1], "showInterstitial(0)");

    // A mode the menu does not know leaves the mode as it was, after one second of real
    // time even while the game is paused.
    rt->time().timeScale = 0.0f;
    dusk::MessageArg zero(0);
    dusk::sendMessage(rt->find("MainMenu"), "PlayBtn", zero);
    EXPECT_TRUE(shown("Canvas/Loading"));
    advance(0.9);
    EXPECT_EQ(sceneName(), "MainMenu");
    advance(0.2);
    EXPECT_EQ(sceneName(), "LevelSelection");
    EXPECT_EQ(gm().Mode, 2);
}

TEST_F(SplashAndMenu, ResetStartsTheFileOverButNotTheLabelsOrTheKeys) {
    haveSave(SaveData(4, 3, 2, 5000));
    prefs().setInt("Pistol3locked", 1);
    open("MainMenu");
    frames(1);
    EXPECT_EQ(text("Canvas/Coins/Amount"), "5000");
    click("Canvas/ResetButton");
    click("Canvas/ResetDialog/Card/Reset");
    frames(1);
    EXPECT_EQ(text("Canvas/Coins/Amount"), "5000");
    EXPECT_EQ(text("Canvas/PlayerCard/Rank"), "Rank 4");
    SaveData::SetInstance();
    SaveLoad::LoadProgress();
    EXPECT_EQ(SaveData::Instance()->Coins, 0);
    EXPECT_EQ(SaveData::Instance()->Level1, 1);
    EXPECT_EQ(prefs().getInt("Pistol3locked"), 1);
}

// A reset whose write fails (here at the rename) leaves the old save in place.
TEST_F(SplashAndMenu, AResetThatCanNotBeWrittenKeepsTheOldSave) {
    haveSave(SaveData(4, 3, 2, 5000));
    SaveLoad::SaveProgress();
    const auto file = SaveLoad::GetSavePath();
    const std::string before = dusk::readFile(file).value_or("<none>");
    open("MainMenu");
    frames(1);
    dusk::setWriteFaultHook([](dusk::WriteStep s) { return s == dusk::WriteStep::Rename; });
    click("Canvas/ResetButton");
    click("Canvas/ResetDialog/Card/Reset");
    dusk::setWriteFaultHook({});
    EXPECT_EQ(dusk::readFile(file).value_or("<none>"), before);
    EXPECT_TRUE(dusk::Log::containsFragment(dusk::LogLevel::Error, file.string()));
}

TEST_F(SplashAndMenu, TheBackKeyOpensTheExitDialogOnPhonesOnly) {
    for (auto platform : {dusk::Platform::Desktop, dusk::Platform::Phone}) {
        input.setPlatform(platform);
        open("MainMenu");
        play("0.1 back\n");
        advance(0.3);
        EXPECT_EQ(shown("Canvas/ExitDialog"), platform == dusk::Platform::Phone);
    }
    // The back key again closes the dialog (the phone), as the cancel key does off phones.
    play("0.1 back\n");
    advance(0.3);
    EXPECT_FALSE(shown("Canvas/ExitDialog"));
    input.setPlatform(dusk::Platform::Desktop);
    play(R"(0.1 click Canvas/ExitButton
            0.3 press UiCancel
            0.4 release UiCancel)");
    advance(0.2);
    EXPECT_TRUE(shown("Canvas/ExitDialog"));
    advance(0.3);
    EXPECT_FALSE(shown("Canvas/ExitDialog"));
    EXPECT_FALSE(services.quitRequested());
    click("Canvas/ExitButton");
    click("Canvas/ExitDialog/Card/Exit");
    EXPECT_TRUE(services.quitRequested());
}

// Rate and more games hand the store addresses to the link opener, as a store build does,
// and say plainly that this build has no store page; Enter, the back key or OK close it.
TEST_F(SplashAndMenu, TheStoreLinksSayThereIsNoStorePage) {
    input.setPlatform(dusk::Platform::Phone);
    open("MainMenu");
    play(R"(0.1 click Canvas/RateButton
            0.5 back
            0.7 click Canvas/MoreButton
            0.9 press UiSubmit
            1.0 release UiSubmit
            1.1 press UiSubmit
            1.2 release UiSubmit)");
    advance(0.3);
    EXPECT_TRUE(shown("Canvas/StoreNotice"));
    EXPECT_EQ(text("Canvas/StoreNotice/Card/Title"), "No store page");
    advance(0.3);
    EXPECT_FALSE(shown("Canvas/StoreNotice"));
    EXPECT_FALSE(shown("Canvas/ExitDialog")) << "the back key closed the notice, nothing more";
    advance(0.3);
    EXPECT_TRUE(shown("Canvas/StoreNotice"));
    advance(0.6);
    EXPECT_FALSE(shown("Canvas/StoreNotice")) << "the focus is on OK: Enter closes it";
    std::vector<std::string> opened;
    for (auto& c : services.calls())
        if (c.kind == dusk::ServiceCallKind::OpenLink) opened.push_back(c.text);
    EXPECT_EQ(opened, (std::vector<std::string>{kStorePageLink, kMakerPageLink}));
}

}  // namespace
}  // namespace duskline
