// The platform layer: when the mouse is captured, and what the event pump keeps and passes on.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "engine/audio/audio.h"
#include "engine/input/input.h"
#include "engine/kit/look_rotator.h"
#include "engine/platform/event_pump.h"
#include "engine/platform/mouse_capture.h"
#include "engine/platform/window.h"
#include "engine/ui_draw/focus.h"
#include "engine/ui_draw/pointer.h"
#include "tests/support/runtime_fixture.h"

namespace dusk {
namespace {

// Drives two parts of the platform layer from fabricated conditions. The capture tests build a
// small scene, let mouseCaptureState condense the runtime, input, pointer and focus into one
// state, and ask mouseCaptureWanted for the verdict. The pump tests push synthetic events into
// SDL's queue and let EventPump::poll drain them. The pump's handlers append numbers to one shared
// list, so the order and count of calls can be compared in a single check; events must be queued
// before the poll that is to see them.
class MouseCaptureTest : public test::RuntimeTest {
  protected:
    Input input;
    UiPointer pointer;
};

TEST_F(MouseCaptureTest, CapturedOnlyInFocusedDesktopPlayWithALook) {
    GameObject* look = rt->createObject("Look");
    look->addComponent<LookRotator>();
    struct Case {
        const char* name;
        bool focused, phone, stopTime, pauseSound, hideLook, panel, captured;
    };
    const Case cases[] = {
        {"play", true, false, false, false, false, false, true},
        {"no focus", false, false, false, false, false, false, false},
        {"phone", true, true, false, false, false, false, false},
        {"time stands (pause menu)", true, false, true, false, false, false, false},
        {"sound held (paused)", true, false, false, true, false, false, false},
        {"nothing turns the view (menus)", true, false, false, false, true, false, false},
        {"a result panel over running play", true, false, false, false, false, true, false},
    };
    // A panel that frees the pointer, and one that stays up in play (the banner's) and
    // does not.
    GameObject* panel = rt->createObject("Panel");
    panel->addComponent<FocusScope>();
    // This scope stays active through all the cases, so the "play" case, which expects capture,
    // also shows that a scope with freesPointer off does not stand in the way.
    rt->createObject("Banner")->addComponent<FocusScope>()->freesPointer = false;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one scene, so each pass writes all the conditions, even those at their
        // ordinary value. Otherwise the phone or the stopped clock of one case would carry over
        // into the next.
        input.setPlatform(c.phone ? Platform::Phone : Platform::Desktop);
        rt->time().timeScale = c.stopTime ? 0.0f : 1.0f;
        Audio(rt->context()).setPaused(c.pauseSound);
        look->setActive(!c.hideLook);
        panel->setActive(c.panel);
        EXPECT_EQ(mouseCaptureWanted(mouseCaptureState(*rt, input, pointer, c.focused)),
                  c.captured);
    }
    MouseCaptureState busy;
    busy.lookInScene = true;
    EXPECT_TRUE(mouseCaptureWanted(busy));
    busy.pointerBusy = true;
    EXPECT_FALSE(mouseCaptureWanted(busy)) << "a finger or the mouse holds a control";
}

class EventPumpTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // SDL's offscreen driver: a real window and queue with no display.
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        opened = Window::open({"test", 64, 48, false, false, false});
        // The variable belongs to the whole process, so it is taken back once the window is open
        // and does not reach tests that run later.
        unsetenv("SDL_VIDEODRIVER");
        // A skip returns from SetUp with pump still null; the test body is then not run.
        if (!opened.window) GTEST_SKIP() << "no offscreen window: " << opened.message;
        // Opening a window can queue events of its own. They are dropped here so that seen holds
        // only what the test pushes.
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        pump = std::make_unique<EventPump>(
            *opened.window,
            EventPump::Handlers{[this](const SDL_Event& e) { seen.push_back(e.type); },
                                [this](bool m) { seen.push_back(m ? 1u : 0u); },
                                [this] { seen.push_back(2u); }});
    }
    void windowEvent(Uint8 what) {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.event = what;
        e.window.windowID = SDL_GetWindowID(opened.window->sdl());
        SDL_PushEvent(&e);
    }
    void keyDown(SDL_Keycode k) {
        SDL_Event e{};
        e.type = SDL_KEYDOWN;
        e.key.keysym.sym = k;
        SDL_PushEvent(&e);
    }

    Window::Opened opened;
    // Declared after opened, so it is destroyed before the window it was built on.
    std::unique_ptr<EventPump> pump;
    // The small codes cannot be mistaken for event types: SDL_KEYDOWN, for one, is 0x300.
    std::vector<Uint32> seen;  // input event types; 1/0 minimised on/off, 2 focus lost
};

TEST_F(EventPumpTest, KeepsWindowStatePassesInputOnAndEndsOnClose) {
    EXPECT_EQ(opened.window->width(), 64);
    windowEvent(SDL_WINDOWEVENT_MINIMIZED);
    windowEvent(SDL_WINDOWEVENT_MINIMIZED);
    EXPECT_TRUE(pump->poll());
    EXPECT_TRUE(pump->minimised());
    EXPECT_TRUE(pump->hidden());
    windowEvent(SDL_WINDOWEVENT_EXPOSED);
    windowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
    keyDown(SDLK_a);
    keyDown(SDLK_F11);  // the window's own key: full screen, not game input
    EXPECT_TRUE(pump->poll());
    EXPECT_FALSE(pump->minimised());
    EXPECT_FALSE(pump->focused());
    // The first minimise gives 1 and its repeat nothing, the expose gives 0, the lost focus 2, and
    // the A key its event type. F11 leaves no entry.
    EXPECT_EQ(seen, (std::vector<Uint32>{1u, 0u, 2u, SDL_KEYDOWN})) << "one call per change";

    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    EXPECT_FALSE(pump->poll());
    EXPECT_TRUE(pump->closed());
}

}  // namespace
}  // namespace dusk
