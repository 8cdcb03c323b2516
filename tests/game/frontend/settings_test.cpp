// The settings panel of the main menu, worked with the keys only: every change is stored
// at once, in the keys the play scenes' sliders share, and used at once.
#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "engine/audio/audio.h"
#include "engine/services/local_services.h"
#include "game/frontend/settings_screen.h"
#include "game/progress/pref_keys.h"
#include "tests/game/frontend/screens_fixture.h"

namespace duskline {
namespace {

class Settings : public test::ScreensTest {
  protected:
    void TearDown() override {
        dusk::Audio::setMix(1, 1, 1);
        ScreensTest::TearDown();
    }
    std::string focused() {
        dusk::GameObject* o = focus.focused();
        return o ? o->path() : "";
    }
};

TEST_F(Settings, KeysReachEveryControlAndChangesAreStoredAndUsed) {
    dusk::LocalAdvertising ads([this] { return rt->time().unscaledTime; });
    dusk::Services local{ads, services, services, services, &ads, nullptr};
    rt->context().setServices(&local);
    rt->addFrameHook(dusk::Runtime::Stage::BeginFrame, [&ads] { ads.pump(); });
    open("MainMenu");
    // The menu's full-screen ad holds the focus until it has gone by itself.
    advance(dusk::LocalAdvertising::kFullScreenSeconds + 0.1);
    // Show the focus, go down to the row of small buttons, left to SETTINGS, press it.
    play(R"(0.1 press UiDown
            0.15 release UiDown
            0.2 press UiDown
            0.25 release UiDown
            0.3 press UiDown
            0.35 release UiDown
        )");
    advance(0.5);
    EXPECT_EQ(focused(), "Canvas/ResetButton");
    for (int i = 0; i < 3; ++i) {
        play("0.02 press UiLeft\n0.05 release UiLeft\n");
        advance(0.1);
    }
    EXPECT_EQ(focused(), "Canvas/SettingsButton");
    play("0.02 press UiSubmit\n0.05 release UiSubmit\n0.1 press UiDown\n0.15 release UiDown\n");
    advance(0.3);
    ASSERT_TRUE(shown("Canvas/SettingsPanel"));
    EXPECT_NE(focused().find("Canvas/SettingsPanel/Card/"), std::string::npos)
        << "the panel keeps the focus: " << focused();

    // Master volume down two steps with the keys: stored and heard at once.
    SettingsScreen& s = *at("Canvas/SettingsPanel")->getComponent<SettingsScreen>();
    focus.clear();
    play("0.02 press UiRight\n0.05 release UiRight\n");  // focus shows on the first control
    advance(0.1);
    EXPECT_EQ(focused(), "Canvas/SettingsPanel/Card/MasterVolume");
    for (int i = 0; i < 2; ++i) {
        play("0.02 press UiLeft\n0.05 release UiLeft\n");
        advance(0.1);
    }
    EXPECT_NEAR(prefs().getFloat(keys::kMasterVolume), 0.9f, 1e-4f);
    EXPECT_NEAR(dusk::Audio::mixFor("music_menu"), 0.9f * 0.8f, 1e-4f);
    EXPECT_NEAR(dusk::Audio::mixFor("shot_rifle"), 0.9f, 1e-4f);

    // The sensitivities use the play scenes' keys: look x 2, aim + 0.5.
    s.LookSensitivity->setValue(0.75f);
    s.AimSensitivity->setValue(0.25f);
    EXPECT_FLOAT_EQ(prefs().getFloat(keys::kNormalSensitivity), 1.5f);
    EXPECT_FLOAT_EQ(prefs().getFloat(keys::kScopeSensitivity), 0.75f);

    click("Canvas/SettingsPanel/Card/InvertLook");
    input.setAxis("Mouse Y", 0.5f);
    EXPECT_FLOAT_EQ(input.axis("Mouse Y"), -0.5f);
    EXPECT_EQ(prefs().getInt(keys::kInvertLook), 1);
    EXPECT_EQ(text("Canvas/SettingsPanel/Card/InvertLook/Value"), "ON");
    click("Canvas/SettingsPanel/Card/Ads");
    EXPECT_FALSE(ads.enabled());
    EXPECT_EQ(prefs().getInt(keys::kAdsOff), 1);
    s.FieldOfView->setValue(1.0f);
    EXPECT_EQ(text("Canvas/SettingsPanel/Card/FieldOfViewValue"), "90\xC2\xB0");

    // Cancel closes the panel; the next start reads back what was stored.
    play("0.02 press UiCancel\n0.05 release UiCancel\n");
    advance(0.1);
    EXPECT_FALSE(shown("Canvas/SettingsPanel"));
    const PlayerSettings back = PlayerSettings::load(prefs());
    EXPECT_TRUE(back.invertLook);
    EXPECT_FALSE(back.adsOn);
    EXPECT_FLOAT_EQ(back.fieldOfView, 90.0f);
    rt->context().setServices(&serviceSet);
}

// Stands in for the device layer's bindings.
struct FakeBindings final : dusk::BindingEditor {
    std::map<std::string, std::string> keys{{"Jump", "space"}};
    std::map<std::string, std::string> pads;
    std::function<void(std::string)> pending;
    std::string controlFor(Device d, std::string_view b) const override {
        const auto& map = d == Device::Keyboard ? keys : pads;
        auto it = map.find(std::string(b));
        return it != map.end() ? it->second : "";
    }
    void capture(Device, std::function<void(std::string)> done) override { pending = done; }
    bool rebind(Device, std::string_view b, std::string_view c) override {
        keys[std::string(b)] = std::string(c);
        return true;
    }
};

TEST_F(Settings, TheControlsPageRebindsWithTheNextKey) {
    FakeBindings fake;
    input.setBindingEditor(&fake);
    open("MainMenu");
    frames(1);
    click("Canvas/SettingsButton");
    click("Canvas/SettingsPanel/Card/ControlsButton");
    const std::string jump = "Canvas/SettingsPanel/Card/ControlsPage/Key3/Value";
    EXPECT_EQ(text(jump), "Space");
    click("Canvas/SettingsPanel/Card/ControlsPage/Key3");
    EXPECT_EQ(text(jump), "PRESS A KEY");
    ASSERT_TRUE(fake.pending);
    fake.pending("left shift");
    EXPECT_EQ(text(jump), "Left Shift");
    EXPECT_EQ(fake.keys["Jump"], "left shift");
    input.setBindingEditor(nullptr);
}

TEST_F(Settings, TheControlsPageListsEveryControlWithReadablePadNames) {
    FakeBindings fake;
    fake.keys = {{"Fire1", ""}, {"SwitchWeapon", "Q"}, {"Fire2", "Left Shift"}};
    fake.pads = {{"Fire1", "righttrigger"}, {"SwitchWeapon", "dpup"}, {"Melee", "rightshoulder"}};
    input.setBindingEditor(&fake);
    open("MainMenu");
    play(R"(0.1 click Canvas/SettingsButton
            0.2 click Canvas/SettingsPanel/Card/ControlsButton)");
    advance(0.3);
    const std::string page = "Canvas/SettingsPanel/Card/ControlsPage/";
    ASSERT_TRUE(shown(page));
    std::vector<std::string> rows;
    for (int r = 0; shown(page + "Row" + std::to_string(r)); ++r)
        rows.push_back(text(page + "Row" + std::to_string(r)));
    EXPECT_EQ(rows, (std::vector<std::string>{"MOVE", "LOOK", "FIRE", "AIM", "RUN", "JUMP",
                                              "CROUCH", "RELOAD", "GRENADE", "MELEE", "SWITCH GUN",
                                              "PAUSE / BACK"}));
    // Every button the game binds has its row (the switch gun is the ninth).
    EXPECT_EQ(std::size(SettingsScreen::kActions), 9u);
    EXPECT_EQ(text(page + "Key8/Value"), "Q");
    EXPECT_EQ(text(page + "Pad8/Value"), "D-pad up");
    EXPECT_EQ(text(page + "Pad0/Value"), "Right trigger");
    EXPECT_EQ(text(page + "Pad7/Value"), "Right shoulder");
    EXPECT_EQ(text(page + "Key0/Value"), "-");
    EXPECT_EQ(text(page + "Key2/Value"), "Left Shift");
    input.setBindingEditor(nullptr);

    struct Case {
        const char* control;
        bool pad;
        const char* shown;
    };
    for (const Case& c : {Case{"lefttrigger", true, "Left trigger"},
                          {"a", true, "A"},
                          {"dpdown", true, "D-pad down"},
                          {"leftstick", true, "Left stick press"},
                          {"start", true, "Start"},
                          {"misc2", true, "Misc2"},
                          {"", true, "-"},
                          {"left shift", false, "Left Shift"},
                          {"Keypad Enter", false, "Keypad Enter"},
                          {"q", false, "Q"}})
        EXPECT_EQ(shownControl(c.control, c.pad), c.shown) << c.control;
}

// The policy can be read again after it was accepted: from the settings, where the back
// key closes the page on top first, then the settings.
TEST_F(Settings, ThePolicyIsThereToReadAgainAndTheBackKeyClosesPagesFirst) {
    input.setPlatform(dusk::Platform::Phone);
    open("MainMenu");
    const std::string reader = "Canvas/SettingsPanel/PolicyReader";
    play(R"(0.1 click Canvas/SettingsButton
            0.2 click Canvas/SettingsPanel/Card/PolicyButton
            0.4 back
            0.6 click Canvas/SettingsPanel/Card/ControlsButton
            0.8 back
            1.0 back)");
    advance(0.3);
    ASSERT_TRUE(shown(reader));
    EXPECT_EQ(text(reader + "/Card/Page/Text").rfind("DUSKLINE PRIVACY POLICY", 0), 0u);
    advance(0.2);
    EXPECT_FALSE(shown(reader));
    EXPECT_TRUE(shown("Canvas/SettingsPanel"));
    advance(0.3);
    EXPECT_TRUE(shown("Canvas/SettingsPanel/Card/ControlsPage"));
    advance(0.2);
    EXPECT_FALSE(shown("Canvas/SettingsPanel/Card/ControlsPage"));
    EXPECT_TRUE(shown("Canvas/SettingsPanel"));
    advance(0.2);
    EXPECT_FALSE(shown("Canvas/SettingsPanel"));
    EXPECT_FALSE(shown("Canvas/ExitDialog"));
}

// Stands in for the desktop window: what the settings asked of it.
struct FakeWindow final : dusk::WindowControl {
    void setFullScreen(bool on) override { fullScreen = on; }
    void setRenderScale(float s) override { scales.push_back(s); }
    bool fullScreen = false;
    std::vector<float> scales;
};

// The render scale goes 100, 75, 50 % and round again, stored and given to the window each
// time; the panel shows the one in use. Full resolution until the player picks another.
TEST_F(Settings, TheRenderScaleStepsDownAndRoundAndReachesTheWindow) {
    FakeWindow window;
    dusk::Services local = serviceSet;
    local.window = &window;
    rt->context().setServices(&local);
    EXPECT_EQ(PlayerSettings::load(prefs()).renderScale, 100);
    open("MainMenu");
    SettingsScreen& s = *at("Canvas/SettingsPanel")->getComponent<SettingsScreen>();
    at("Canvas/SettingsPanel")->setActive(true);
    advance(0.1);
    EXPECT_EQ(text("Canvas/SettingsPanel/Card/RenderScale/Value"), "100%");
    for (int expected : {75, 50, 100}) {
        s.CycleRenderScale();
        EXPECT_EQ(prefs().getInt(keys::kRenderScale), expected);
        EXPECT_EQ(text("Canvas/SettingsPanel/Card/RenderScale/Value"),
                  std::to_string(expected) + "%");
        ASSERT_FALSE(window.scales.empty());
        EXPECT_FLOAT_EQ(window.scales.back(), float(expected) / 100.0f);
    }
    rt->context().setServices(&serviceSet);
}

TEST_F(Settings, DamagedValuesReadAsSafeOnes) {
    prefs().setInt(keys::kSettingsSaved, 1);
    prefs().setFloat(keys::kMasterVolume, 7.0f);
    prefs().setFloat(keys::kMusicVolume, std::nanf(""));
    prefs().setFloat(keys::kFieldOfView, 400.0f);
    const PlayerSettings s = PlayerSettings::load(prefs());
    EXPECT_FLOAT_EQ(s.masterVolume, 1.0f);
    EXPECT_FLOAT_EQ(s.musicVolume, 0.0f);
    EXPECT_FLOAT_EQ(s.fieldOfView, PlayerSettings::kMaxFieldOfView);
    for (int stored : {33, -50, 0, 1000}) {
        prefs().setInt(keys::kRenderScale, stored);
        EXPECT_EQ(PlayerSettings::load(prefs()).renderScale, 100) << stored;
    }
    // Never saved: the defaults, whatever the other keys hold.
    prefs().setInt(keys::kSettingsSaved, 0);
    EXPECT_FLOAT_EQ(PlayerSettings::load(prefs()).masterVolume, 1.0f);
}

}  // namespace
}  // namespace duskline
