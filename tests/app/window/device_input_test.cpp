// SDL events to the game's input: keyboard, mouse, gamepad and touch reach the named axes
// and buttons through the bindings (defaults and the data folder's file), and a mouse click
// at a button's screen position reaches its handler. Events go through SDL's own queue
// (SDL_PushEvent), so no window or display is needed.
#include "engine/platform/device_input.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "app/controls.h"
#include "engine/core/files.h"
#include "engine/core/log.h"
#include "engine/ui/ui.h"
#include "engine/ui_draw/focus.h"
#include "engine/ui_draw/scroll_view.h"
#include "tests/support/runtime_fixture.h"

namespace duskline {
namespace {

using dusk::Bindings;
using dusk::DeviceInput;

// Gives each test a device layer with the default controls and an `input` to read the result from.
// The helpers below each fill in one SDL event and pass it to `send`, so a test presses something
// and then asks `input` what the game would see. No frame loop runs here: a test that needs a new
// frame ends and begins one by hand.
class DeviceInputTest : public dusk::test::RuntimeTest {
  protected:
    void SetUp() override {
        RuntimeTest::SetUp();
        ASSERT_EQ(SDL_Init(SDL_INIT_EVENTS), 0) << SDL_GetError();
        // `send` hands over everything it finds in the queue, so events left from starting SDL
        // would otherwise reach the device with the first test event.
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        rt->context().setInput(&input);
        device = std::make_unique<DeviceInput>(input, pointer, defaultControls());
        input.beginFrame();
    }
    void TearDown() override {
        // The device layer goes while SDL is still up, the reverse of the order in SetUp.
        device.reset();
        SDL_Quit();
        RuntimeTest::TearDown();
    }
    // Pushes the event through SDL's queue and hands what comes out to the device layer.
    void send(SDL_Event e) {
        // SDL_PushEvent returns 1 when the event was queued, 0 when a filter dropped it and a
        // negative number on failure. A failed ASSERT here leaves only this helper; the test
        // itself goes on.
        ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
        // 1280 by 720 is the window size the expected positions in the tests below are worked out
        // from.
        SDL_Event out;
        while (SDL_PollEvent(&out)) device->handle(out, 1280, 720);
    }
    void key(SDL_Keycode k, bool down) {
        SDL_Event e{};
        e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        // Only the keycode is set and the scancode stays 0, so a binding has to match by keycode.
        e.key.keysym.sym = k;
        e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
        send(e);
    }
    void padButton(SDL_GameControllerButton b, bool down) {
        SDL_Event e{};
        e.type = down ? SDL_CONTROLLERBUTTONDOWN : SDL_CONTROLLERBUTTONUP;
        e.cbutton.button = Uint8(b);
        send(e);
    }
    void padAxis(SDL_GameControllerAxis a, Sint16 value) {
        // `value` is SDL's raw range, -32768 to 32767, with positive Y pointing down or towards
        // the player.
        SDL_Event e{};
        e.type = SDL_CONTROLLERAXISMOTION;
        e.caxis.axis = Uint8(a);
        e.caxis.value = value;
        send(e);
    }
    void mouseButton(Uint8 button, bool down, int x, int y) {
        SDL_Event e{};
        e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        e.button.button = button;
        e.button.x = x;
        e.button.y = y;
        send(e);
    }

    dusk::Input input;
    dusk::UiPointer pointer;
    // A pointer because the device is made only once SDL is up, and one test replaces it to try
    // other bindings.
    std::unique_ptr<DeviceInput> device;
};

TEST_F(DeviceInputTest, KeysFeedTheGamesAxesAndButtons) {
    struct Case {
        SDL_Keycode key;
        const char* name;
        float value;  // 0: a button
    } cases[] = {
        {SDLK_w, "Vertical", 1},    {SDLK_s, "Vertical", -1},  {SDLK_d, "Horizontal", 1},
        {SDLK_a, "Horizontal", -1}, {SDLK_LSHIFT, "Fire2", 0}, {SDLK_c, "Crouch", 0},
        {SDLK_SPACE, "Jump", 0},    {SDLK_r, "Reload", 0},     {SDLK_g, "ThrowGrenade", 0},
        {SDLK_v, "Melee", 0},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        // One key is down at a time: W and S share an axis, and holding both would give 0.
        key(c.key, true);
        // The comparison is exact: a key moves its axis the full way at once, with no ramp.
        if (c.value != 0)
            EXPECT_EQ(input.axis(c.name), c.value);
        else
            EXPECT_TRUE(input.held(c.name));
        key(c.key, false);
        if (c.value != 0)
            EXPECT_EQ(input.axis(c.name), 0.0f);
        else
            EXPECT_FALSE(input.held(c.name));
    }
    // Opposite keys cancel; letting one go leaves the other.
    key(SDLK_w, true);
    // W adds 1 and S takes 1 away, so the axis reads 0; with W up, the -1 of S is left.
    key(SDLK_s, true);
    EXPECT_EQ(input.axis("Vertical"), 0.0f);
    key(SDLK_w, false);
    EXPECT_EQ(input.axis("Vertical"), -1.0f);
    key(SDLK_ESCAPE, true);
    EXPECT_TRUE(input.backPressed());
}

TEST_F(DeviceInputTest, MouseButtonsAndCapturedMotionFeedFireAimAndLook) {
    mouseButton(SDL_BUTTON_LEFT, true, 10, 10);
    mouseButton(SDL_BUTTON_RIGHT, true, 10, 10);
    EXPECT_TRUE(input.held("Fire1"));
    EXPECT_TRUE(input.held("Aim"));
    device->setMouseCaptured(true);
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.xrel = 4;
    e.motion.yrel = -6;  // up on screen
    send(e);
    // With the event already sent this makes 11 in one frame: 4 * 11 = 44 across, and -6 * 11 =
    // -66 down, which turns into 66 up.
    for (int i = 0; i < 10; ++i) send(e);  // a fast flick: far past what an axis holds
    // The motion gathered from the events becomes readable as `lookMotion` when the frame begins.
    device->beginFrame();
    EXPECT_NEAR(input.lookMotion().x, 44 * device->mouseSensitivity, 1e-5f);
    EXPECT_NEAR(input.lookMotion().y, 66 * device->mouseSensitivity, 1e-5f);
    EXPECT_EQ(input.axis("Mouse X"), 0.0f);  // the look axes are the sticks' and the pads'
    input.endFrame();
    device->beginFrame();  // no motion since: the look stops
    EXPECT_EQ(input.lookMotion(), glm::vec2(0.0f));
}

TEST_F(DeviceInputTest, GamepadButtonsSticksAndTriggers) {
    padButton(SDL_CONTROLLER_BUTTON_A, true);
    EXPECT_TRUE(input.held("Jump"));
    padButton(SDL_CONTROLLER_BUTTON_A, false);
    EXPECT_FALSE(input.held("Jump"));
    padAxis(SDL_CONTROLLER_AXIS_LEFTX, 32767);
    EXPECT_FLOAT_EQ(input.axis("Horizontal"), 1.0f);
    // 3000 of 32767 is about 0.09. The axis must read exactly 0, not a small rest, or a worn stick
    // would make the player drift.
    padAxis(SDL_CONTROLLER_AXIS_LEFTX, 3000);  // inside the dead zone
    EXPECT_EQ(input.axis("Horizontal"), 0.0f);
    // SDL's Y is negative when pushed away, so the sign is turned. The raw range is one longer on
    // this side: -32768 / 32767 is slightly past -1, and the result still has to be 1.
    padAxis(SDL_CONTROLLER_AXIS_LEFTY, -32768);  // pushed away: forward
    EXPECT_FLOAT_EQ(input.axis("Vertical"), 1.0f);
    // A trigger is an axis used as a button: about 0.92 of its travel holds it and about 0.03 lets
    // it go.
    padAxis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 30000);
    EXPECT_TRUE(input.held("Fire1"));
    padAxis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 1000);
    EXPECT_FALSE(input.held("Fire1"));
    padButton(SDL_CONTROLLER_BUTTON_START, true);
    EXPECT_TRUE(input.backPressed());
    // Unplugging lets go of everything the pad held.
    padAxis(SDL_CONTROLLER_AXIS_LEFTX, -32768);
    // Both axes are off centre here: the left stick still has its earlier push forward and was
    // just moved left. No further axis event comes from a pad that is gone, so the removal itself
    // has to bring them to 0.
    SDL_Event gone{};
    gone.type = SDL_CONTROLLERDEVICEREMOVED;
    send(gone);
    EXPECT_EQ(input.axis("Horizontal"), 0.0f);
    EXPECT_EQ(input.axis("Vertical"), 0.0f);
}

TEST_F(DeviceInputTest, KeysAndPadAlsoWorkTheInterfaceFocus) {
    using F = dusk::FocusNavigator;
    struct Case {
        SDL_Keycode key;
        const char* name;
    };
    // The first entry spells out Case because the list's type is deduced from it; bare braces
    // alone have no type.
    for (Case c : {Case{SDLK_UP, F::kUp},
                   {SDLK_DOWN, F::kDown},
                   {SDLK_LEFT, F::kLeft},
                   {SDLK_RIGHT, F::kRight},
                   {SDLK_RETURN, F::kSubmit},
                   {SDLK_KP_ENTER, F::kSubmit}}) {
        key(c.key, true);
        EXPECT_TRUE(input.held(c.name)) << c.name;
        key(c.key, false);
        EXPECT_FALSE(input.held(c.name)) << c.name;
    }
    EXPECT_EQ(input.axis("Vertical"), 0.0f);
    // One pad button feeds two names at once, the interface's submit and the game's jump.
    padButton(SDL_CONTROLLER_BUTTON_A, true);
    EXPECT_TRUE(input.held(F::kSubmit));
    EXPECT_TRUE(input.held("Jump")) << "A still jumps in play";
    padButton(SDL_CONTROLLER_BUTTON_B, true);
    EXPECT_TRUE(input.held(F::kCancel));
    // B has to be up before the platform loop below: still held, it would keep Cancel on and break
    // the phone round, which expects it off.
    padButton(SDL_CONTROLLER_BUTTON_B, false);
    // Positive Y is the stick pulled towards the player, so it counts as Down; back at 0 it lets
    // go.
    padAxis(SDL_CONTROLLER_AXIS_LEFTY, 32767);
    EXPECT_TRUE(input.held(F::kDown));
    padAxis(SDL_CONTROLLER_AXIS_LEFTY, 0);
    EXPECT_FALSE(input.held(F::kDown));

    // Escape is the back key; off phones it is also Cancel, on phones only the back key.
    for (auto platform : {dusk::Platform::Desktop, dusk::Platform::Phone}) {
        input.setPlatform(platform);
        // A new frame clears the back press of the round before, so each platform has to produce
        // its own.
        input.endFrame();
        input.beginFrame();
        key(SDLK_ESCAPE, true);
        EXPECT_TRUE(input.backPressed());
        // One line for both rounds: Cancel is expected held on Desktop and not held on Phone.
        EXPECT_EQ(input.held(F::kCancel), platform == dusk::Platform::Desktop);
        key(SDLK_ESCAPE, false);
    }
}

TEST_F(DeviceInputTest, TheWheelTapsTheScrollButtonsOncePerNotch) {
    struct Case {
        Sint32 y;
        // SDL marks the wheel FLIPPED when the system reports it reversed, so y = 1 then means
        // down, not up.
        Uint32 direction;
        bool up, down;
    };
    for (Case c : {Case{1, SDL_MOUSEWHEEL_NORMAL, true, false},
                   {-2, SDL_MOUSEWHEEL_NORMAL, false, true},
                   {1, SDL_MOUSEWHEEL_FLIPPED, false, true},
                   {0, SDL_MOUSEWHEEL_NORMAL, false, false}}) {
        // `pressed` lasts for the frame, so without a new one the tap of the case before would
        // still show.
        input.endFrame();
        input.beginFrame();
        SDL_Event e{};
        e.type = SDL_MOUSEWHEEL;
        e.wheel.y = c.y;
        e.wheel.direction = c.direction;
        send(e);
        EXPECT_EQ(input.pressed(dusk::ScrollView::kWheelUp), c.up) << c.y;
        EXPECT_EQ(input.pressed(dusk::ScrollView::kWheelDown), c.down) << c.y;
        // A wheel has no release event. The tap presses and releases in one go: `pressed` is true
        // for this frame, but nothing stays held.
        EXPECT_FALSE(input.held(dusk::ScrollView::kWheelUp));
        EXPECT_FALSE(input.held(dusk::ScrollView::kWheelDown));
    }
}

TEST_F(DeviceInputTest, TouchesBecomeTouchesFromTheLowerLeft) {
    SDL_Event e{};
    e.type = SDL_FINGERDOWN;
    e.tfinger.fingerId = 7;
    // SDL gives a finger as fractions of the window from the upper left: 0.25 * 1280 = 320 across,
    // and 720 - 0.25 * 720 = 540 up from the bottom.
    e.tfinger.x = 0.25f;
    e.tfinger.y = 0.25f;
    send(e);
    auto* t = input.touch(7);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->position, glm::vec2(320, 540));
    EXPECT_EQ(t->phase, dusk::TouchPhase::Began);
}

TEST_F(DeviceInputTest, AClickAtAButtonsScreenPositionCallsItsHandler) {
    // The interface's component types are registered before the objects below are built from them.
    dusk::registerUiComponents();
    auto* ok = rt->createObject("Ok");
    auto* r = ok->addComponent<dusk::RectLayout>();
    r->anchorMin = r->anchorMax = {0.25f, 0.75f};  // centre at 320, 540 from the lower left
    r->sizeDelta = {100, 50};
    ok->addComponent<dusk::Image>();
    int clicks = 0;
    ok->addComponent<dusk::Button>()->clickListeners.add([&] { ++clicks; });
    mouseButton(SDL_BUTTON_LEFT, true, 320, 180);  // SDL counts from the top
    // Press and release both arrive before the one dispatch, so a click shorter than a frame must
    // not be lost. SDL's y of 180 is 720 - 180 = 540 from the bottom, the button's centre.
    mouseButton(SDL_BUTTON_LEFT, false, 320, 180);
    pointer.dispatch(*rt, 1280, 720);
    EXPECT_EQ(clicks, 1);
    // SDL's 540 is 180 from the bottom. A device layer that forgot to turn y over would hit the
    // button here and miss it above.
    mouseButton(SDL_BUTTON_LEFT, true, 320, 540);  // mirrored: not on it
    mouseButton(SDL_BUTTON_LEFT, false, 320, 540);
    pointer.dispatch(*rt, 1280, 720);
    EXPECT_EQ(clicks, 1);
}

TEST_F(DeviceInputTest, ARebindTakesTheNextKeyAndIsKeptInTheBindingsFile) {
    using D = dusk::BindingEditor::Device;
    auto file = dataDir / "bindings.json";
    device->setBindingsFile(file, defaultControls());
    EXPECT_EQ(device->controlFor(D::Keyboard, "Jump"), "space");
    std::string got = "none";
    // A capture takes the next control of its device and hands the name to the callback; it binds
    // nothing until `rebind` is called with that name.
    device->capture(D::Keyboard, [&](std::string c) { got = c; });
    key(SDLK_j, true);  // taken by the capture, not fed to the game
    // The capture gives SDL's spelling, "J", while `controlFor` answers in lower case, as "j"
    // further down; lookups by name take either.
    EXPECT_EQ(got, "J");
    EXPECT_FALSE(input.held("Jump"));
    ASSERT_TRUE(device->rebind(D::Keyboard, "Jump", got));
    key(SDLK_j, false);
    key(SDLK_SPACE, true);
    EXPECT_FALSE(input.held("Jump")) << "the old key is free";
    key(SDLK_j, true);
    EXPECT_TRUE(input.held("Jump"));
    key(SDLK_j, false);

    // Escape gives up; a pad capture takes a pad button.
    device->capture(D::Keyboard, [&](std::string c) { got = c; });
    // Giving up still calls the callback, with an empty name, so whoever waits for the key learns
    // that none was chosen.
    key(SDLK_ESCAPE, true);
    EXPECT_EQ(got, "");
    device->capture(D::Gamepad, [&](std::string c) { got = c; });
    padButton(SDL_CONTROLLER_BUTTON_Y, true);
    EXPECT_EQ(got, "y");

    // The next run reads the same controls back from the file.
    Bindings next = defaultControls();
    // These bindings start from the defaults and share nothing with `device`, so what they know of
    // the rebind came from the file.
    next.loadOverrides(file);
    EXPECT_EQ(next.controlFor(Bindings::Device::Keyboard, "Jump"), "j");
    // The freed key has to be recorded too, or the default would bring Space back as a second Jump
    // on the next run.
    EXPECT_EQ(next.find(Bindings::Device::Keyboard, "Space"), nullptr);
    ASSERT_NE(next.find(Bindings::Device::Keyboard, "W"), nullptr);
    EXPECT_EQ(next.find(Bindings::Device::Keyboard, "W")->name, "Vertical");
}

// A FIFO as bindings.json: read without waiting for a writer, told about, never replaced.
TEST_F(DeviceInputTest, AFifoAsTheBindingsFileIsToldAboutAndLeftAlone) {
    using D = dusk::BindingEditor::Device;
    auto file = dataDir / "bindings.json";
    // Opening a FIFO for reading normally blocks until someone opens it for writing, and nobody
    // does here: a plain open would hang the test.
    ASSERT_EQ(::mkfifo(file.c_str(), 0644), 0);
    Bindings b = defaultControls();
    b.loadOverrides(file);
    EXPECT_TRUE(dusk::Log::containsFragment(dusk::LogLevel::Error, "it is a FIFO"));
    EXPECT_EQ(b.controlFor(Bindings::Device::Keyboard, "Jump"), "space");
    device->setBindingsFile(file, defaultControls());
    // The rebind reports failure because its file can not be written.
    EXPECT_FALSE(device->rebind(D::Keyboard, "Jump", "J"));
    // Writing a new file and renaming it over the old name would leave a regular file here.
    EXPECT_EQ(std::filesystem::status(file).type(), std::filesystem::file_type::fifo);
}

TEST_F(DeviceInputTest, TheDataFoldersBindingsFileChangesControls) {
    auto file = dataDir / "bindings.json";
    // The stream is a temporary, closed at the end of the statement, so the text is on disk before
    // it is loaded. An empty name unbinds a control, and a leading sign picks the direction on an
    // axis; the other entries are mistakes that must not stop the good ones.
    std::ofstream(file) << R"({
        "keyboard": { "Space": "", "J": "Jump", "Up": "-Vertical", "K": 5, "Spcae": "Jump" },
        "mouse": { "Middel": "Melee" },
        "gamepad": { "a": "Reload", "rightstick_x": "+Mouse X" },
        "joystick": {}
    })";
    Bindings b = defaultControls();
    b.loadOverrides(file);
    // The device is built anew to take the changed bindings.
    device = std::make_unique<DeviceInput>(input, pointer, b);
    key(SDLK_SPACE, true);
    EXPECT_FALSE(input.held("Jump"));
    key(SDLK_j, true);
    EXPECT_TRUE(input.held("Jump"));
    key(SDLK_UP, true);
    EXPECT_EQ(input.axis("Vertical"), -1.0f);
    // Up is still held at -1, so W's default +1 brings the sum to 0.
    key(SDLK_w, true);  // untouched defaults stay
    EXPECT_EQ(input.axis("Vertical"), 0.0f);
    padButton(SDL_CONTROLLER_BUTTON_A, true);
    EXPECT_TRUE(input.held("Reload"));
    EXPECT_TRUE(dusk::Log::containsFragment(dusk::LogLevel::Error, "bindings.json: keyboard.K"));
    EXPECT_TRUE(dusk::Log::containsFragment(dusk::LogLevel::Error, "\"joystick\" is not one of"));
    // Names SDL does not know would never fire: each is told about.
    for (const char* misspelt :
         {"keyboard.Spcae is no key SDL knows by that name", "mouse.Middel is no mouse button",
          "gamepad.rightstick_x is no gamepad control"})
        EXPECT_TRUE(dusk::Log::containsFragment(dusk::LogLevel::Error, misspelt)) << misspelt;

    std::ofstream(file) << "{\n \"keyboard\": { broken";
    Bindings d = defaultControls();
    d.loadOverrides(file);
    EXPECT_TRUE(dusk::Log::containsFragment(dusk::LogLevel::Error, "is not a JSON object"));
    EXPECT_TRUE(dusk::Log::containsFragment(dusk::LogLevel::Error, "at line 2, column"));
    // A file that does not parse changes nothing, so Space still jumps.
    ASSERT_NE(d.find(Bindings::Device::Keyboard, "space"), nullptr);
    EXPECT_EQ(d.find(Bindings::Device::Keyboard, "space")->name, "Jump");
}

// A file full of mistakes is told about in a few lines and a count; an oversized one is
// refused before it is read.
TEST_F(DeviceInputTest, ABindingsFileOfManyMistakesIsSummarised) {
    auto file = dataDir / "bindings.json";
    {
        // The inner block closes the stream, so the whole text is written before the load.
        std::ofstream out(file);
        out << R"({"keyboard": {"J": "Jump")";
        // Each turn adds an entry such as "~0" with an empty name. None of them is a key, so all
        // 200000 are mistakes beside the one good entry, J.
        for (int i = 0; i < 200000; ++i) out << ",\"~" << i << "\":\"\"";
        out << "}}";
    }
    dusk::Log::clearLines();
    Bindings b = defaultControls();
    b.loadOverrides(file);
    ASSERT_NE(b.find(Bindings::Device::Keyboard, "J"), nullptr);
    // Ten mistakes are told one by one and the other 199990 in one summary line, which makes 11;
    // the bound leaves room for one more.
    EXPECT_LE(dusk::Log::lines().size(), 12u);
    EXPECT_TRUE(dusk::Log::containsFragment(dusk::LogLevel::Error,
                                            "199990 more entries ignored (200000 in all)"));

    // One byte over the limit is enough to be refused.
    std::filesystem::resize_file(file, dusk::kMaxPrefsFileBytes + 1);
    dusk::Log::clearLines();
    Bindings big = defaultControls();
    big.loadOverrides(file);
    EXPECT_TRUE(dusk::Log::containsFragment(dusk::LogLevel::Error, "more than a real file"));
    // J has no default binding, so finding none shows that the entry at the start of the file was
    // not taken.
    EXPECT_EQ(big.find(Bindings::Device::Keyboard, "J"), nullptr);
}

}  // namespace
}  // namespace duskline
