// Play-throughs with a gamepad and with the touch controls, driven only by input scripts whose
// events go through SDL's queue into the device layer as a real pad or finger would: the
// bindings and dead zones for the pad, the on-screen sticks, look pad and buttons (found
// where the player rig draws them) for the fingers. Each walks, looks, jumps, crouches,
// aims, fires, reloads, runs, throws a grenade, strikes, changes guns, and pauses and resumes
// a battle; the checks read the HUD and what the player hears.
#include <SDL.h>

#include <cstdio>
#include <functional>

#include "app/controls.h"
#include "engine/kit/camera_pitch_rotator.h"
#include "engine/kit/look_rotator.h"
#include "engine/platform/device_input.h"
#include "engine/ui_draw/canvas.h"
#include "engine/ui_draw/pointer.h"
#include "engine/ui_draw/touch_controls.h"
#include "game/progress/save_data.h"
#include "tests/game/player/player_fixture.h"
#include "tests/support/game_fixture.h"

namespace duskline {
namespace {

constexpr int kWidth = 1280, kHeight = 720;

struct Device;

class DevicePlay : public test::PlayerTest,
                   protected test::RecordedServices,
                   public testing::WithParamInterface<const Device*> {
  protected:
    void SetUp() override {
        PlayerTest::SetUp();
        ASSERT_EQ(SDL_Init(SDL_INIT_EVENTS), 0) << SDL_GetError();
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        SaveData::ClearInstance();
        install(*rt);
        device = std::make_unique<dusk::DeviceInput>(input, pointer, defaultControls());
        handlers.pad = [](std::string_view control, float value) {
            EXPECT_TRUE(dusk::pushGamepadEvent(control, value)) << control;
        };
        handlers.finger = [](const dusk::ScriptEvent& e) {
            dusk::pushFingerEvent(e, kWidth, kHeight);
        };
    }
    void TearDown() override {
        device.reset();
        SDL_Quit();
        PlayerTest::TearDown();
        SaveData::ClearInstance();
    }
    // As the window's frame does: the devices' events, then the pointer on the interface.
    void devices() override {
        SDL_Event e;
        while (SDL_PollEvent(&e)) device->handle(e, kWidth, kHeight);
        device->beginFrame();
        pointer.dispatch(*rt, kWidth, kHeight);
    }

  public:
    // "X Y" of the middle of an on-screen element, where a finger would touch it.
    std::string at(const std::string& path, glm::vec2 offset = {0, 0}) {
        const dusk::CanvasLayout layout = dusk::layoutCanvas(*rt, kWidth, kHeight);
        // The rig's controls by their path in the rig, the scene's by theirs in the scene.
        dusk::GameObject* o = rig ? rig->find(path) : nullptr;
        if (!o) o = rt->activeScene()->findPath(path);
        for (const auto& el : layout.elements)
            if (el.object == o) {
                const glm::vec2 c = el.rect.min + el.rect.size * 0.5f + offset;
                char buf[64];
                std::snprintf(buf, sizeof buf, "%.0f %.0f", c.x, c.y);
                return buf;
            }
        ADD_FAILURE() << "nothing drawn at " << path;
        return "0 0";
    }

  protected:
    // Times are the script's: seconds from the start of the run.
    void until(double t) {
        while (rt->time().unscaledTime < t) frames(1);
    }
    std::string hud(const char* path) { return rig->find(path)->getComponent<dusk::Text>()->text; }
    float yaw() { return playerObject()->getComponent<dusk::LookRotator>()->yaw; }
    float pitch() { return player().mycamera->getComponent<dusk::CameraPitchRotator>()->pitch; }
    float fieldOfView() { return player().mycamera->getComponent<dusk::Camera>()->fieldOfView; }

    dusk::UiPointer pointer;
    std::unique_ptr<dusk::DeviceInput> device;
};

// One person's session on one device: the script lines of each action at its time.
struct Device {
    const char* name;
    dusk::Platform platform;
    std::function<std::string(DevicePlay&)> moves;   // walk, look, jump, crouch, aim, fire, reload
    std::function<std::string(DevicePlay&)> pause;   // pause a battle at 1.0
    std::function<std::string(DevicePlay&)> resume;  // and resume it at 2.0
};

const std::string kPad =
    "# walk ahead on the left stick; the right stick barely off centre does nothing\n"
    "0.3 pad lefty -1\n"
    "0.3 pad rightx 0.1\n"
    "2.3 pad lefty 0\n"
    "2.3 pad rightx 0.8\n"
    "2.8 pad rightx 0\n"
    "2.8 pad righty -0.7\n"
    "3.1 pad righty 0\n"
    "3.5 pad a 1\n3.6 pad a 0\n"
    "5.0 pad b 1\n5.1 pad b 0\n"
    "6.0 pad b 1\n6.1 pad b 0\n"
    "7.0 pad lefttrigger 1\n8.0 pad lefttrigger 0\n"
    "8.5 pad righttrigger 1\n9.0 pad righttrigger 0\n"
    "9.5 pad x 1\n9.6 pad x 0\n"
    "# run ahead, throw a grenade, strike with the knife, change guns\n"
    "11.6 pad lefty -1\n11.6 pad leftshoulder 1\n12.7 pad lefty 0\n12.7 pad leftshoulder 0\n"
    "13.0 pad y 1\n13.1 pad y 0\n"
    "15.0 pad rightshoulder 1\n15.1 pad rightshoulder 0\n"
    "16.0 pad dpup 1\n16.1 pad dpup 0\n";

std::string touchMoves(DevicePlay& t) {
    const std::string base = "Touch/CF2/Controls/";
    auto button = [&](const char* name, double down, double up, int finger) {
        const std::string p = t.at(base + "Buttons/" + name), f = std::to_string(finger);
        return std::to_string(down) + " touchdown " + f + " " + p + "\n" + std::to_string(up) +
               " touchup " + f + " " + p + "\n";
    };
    std::string s = "# the stick pushed forward, then a drag on the right half of the screen\n";
    s += "0.3 touchdown 0 " + t.at(base + "MoveStick") + "\n";
    s += "0.4 touchmove 0 " + t.at(base + "MoveStick", {0, 90}) + "\n";
    s += "2.3 touchup 0 " + t.at(base + "MoveStick", {0, 90}) + "\n";
    s += "2.4 touchdown 1 760 560\n";
    for (int i = 1; i <= 8; ++i)
        s += std::to_string(2.4 + i * 0.05) + " touchmove 1 " + std::to_string(760 + 40 * i) + " " +
             std::to_string(560 + 12 * i) + "\n";
    s += "2.9 touchup 1 1080 656\n";
    s += button("Jump", 3.5, 3.6, 2) + button("Crouch", 5.0, 5.1, 2) +
         button("Crouch", 6.0, 6.1, 2) + button("Aim", 7.0, 8.0, 3) + button("Fire", 8.5, 9.0, 4) +
         button("Reload", 9.5, 9.6, 4);
    s += "11.6 touchdown 0 " + t.at(base + "MoveStick") + "\n";
    s += "11.65 touchmove 0 " + t.at(base + "MoveStick", {0, 90}) + "\n";
    s += "12.7 touchup 0 " + t.at(base + "MoveStick", {0, 90}) + "\n";
    s += button("Run", 11.6, 12.7, 1) + button("Grenade", 13.0, 13.1, 2) +
         button("Melee", 15.0, 15.1, 2) + button("Switch", 16.0, 16.1, 2);
    return s;
}

std::string touchButton(DevicePlay& t, const std::string& path, double at) {
    const std::string p = t.at(path);
    return std::to_string(at) + " touchdown 5 " + p + "\n" + std::to_string(at + 0.1) +
           " touchup 5 " + p + "\n";
}

const Device kGamepad{
    "gamepad", dusk::Platform::Desktop, [](DevicePlay&) { return kPad; },
    [](DevicePlay&) { return std::string("1.0 pad start 1\n1.1 pad start 0\n"); },
    [](DevicePlay&) { return std::string("2.0 pad start 1\n2.1 pad start 0\n"); }};
const Device kTouch{"touch", dusk::Platform::Phone, touchMoves,
                    [](DevicePlay& t) { return touchButton(t, "Canvas/HUD/Pause", 1.0); },
                    [](DevicePlay& t) { return touchButton(t, "Canvas/PauseMenu/Resume", 2.0); }};

TEST_P(DevicePlay, EveryMoveOfThePlayer) {
    const Device& d = *GetParam();
    input.setPlatform(d.platform);
    yard();
    box("Target", {0, 1.5f, 40}, {6, 3, 1});
    frames(2);  // laid out once, as a person sees the screen before touching it
    play(d.moves(*this));
    const glm::vec3 start = feet();
    const float yaw0 = yaw();

    until(2.3);
    EXPECT_GT(feet().z - start.z, 5.0f) << "walked";
    EXPECT_NEAR(yaw(), yaw0, 0.01f) << "a look input inside the dead zone turned the view";
    until(3.2);
    EXPECT_GT(std::abs(yaw() - yaw0), 5.0f) << "looked round";
    if (d.platform == dusk::Platform::Phone) {
        // A quick swipe turns as far as the finger went: 320 pixels across the look pad.
        const auto& look = *playerObject()->getComponent<dusk::LookRotator>();
        const float pad = rig->find("Touch/CF2/Controls/LookPad")
                              ->getComponent<dusk::TouchLookArea>()
                              ->sensitivity;
        EXPECT_NEAR(std::abs(yaw() - yaw0), 320 * pad * look.normalSens * look.degreesPerUnit,
                    2.0f);
    }
    EXPECT_GT(pitch(), 2.0f) << "looked up";
    until(3.8);
    EXPECT_GT(feet().y, 0.2f) << "jumped";
    until(5.8);
    EXPECT_TRUE(player().crouching);
    EXPECT_LT(player().mycamera->localPosition.y(), 1.3f);
    until(6.9);
    EXPECT_FALSE(player().crouching);
    until(7.9);
    EXPECT_LT(fieldOfView(), 55.0f) << "aimed";
    EXPECT_FALSE(inventory().crosshairShown());
    until(9.2);
    const genericShooter& gun = *gunInHand();
    EXPECT_GT(gun.shotsFired, 0);
    EXPECT_EQ(hud("HUD/Ammo/Magazine"), std::to_string(gun.clipSize - gun.shotsFired));
    until(11.5);
    EXPECT_EQ(hud("HUD/Ammo/Magazine"), std::to_string(gun.clipSize)) << "reloaded";
    EXPECT_EQ(hud("HUD/Ammo/Reserve"), std::to_string(gun.ammo));
    EXPECT_TRUE(played("reload_pistol"));

    until(12.6);
    EXPECT_TRUE(player().running);
    EXPECT_EQ(player().speed, player().runspeed);
    const int grenades = inventory().grenades;
    until(13.5);
    EXPECT_EQ(inventory().grenades, grenades - 1) << "threw a grenade";
    until(15.2);
    EXPECT_TRUE(played("melee_swing"));
    until(17.0);
    ASSERT_TRUE(gunInHand());
    EXPECT_EQ(gunInHand()->object().name, "arms@smg") << "changed guns";
}

TEST_P(DevicePlay, PauseAndResumeABattle) {
    const Device& d = *GetParam();
    input.setPlatform(d.platform);
    ASSERT_TRUE(rt->loadSceneNow("BoxP5"));
    frames(2);
    ASSERT_GT(rt->time().timeScale, 0.0f);
    play(d.pause(*this));
    until(1.5);
    EXPECT_EQ(rt->time().timeScale, 0.0f);
    EXPECT_EQ(GameManager::Instance().GameStatusOn, 1);
    play(d.resume(*this));
    until(2.5);
    EXPECT_GT(rt->time().timeScale, 0.0f);
    EXPECT_EQ(GameManager::Instance().GameStatusOn, 0);
}

INSTANTIATE_TEST_SUITE_P(Devices, DevicePlay, testing::Values(&kGamepad, &kTouch),
                         [](const auto& info) { return std::string(info.param->name); });

}  // namespace
}  // namespace duskline
