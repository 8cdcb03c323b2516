// What the headless runner and the desktop window share: one runtime with its input,
// local services and optional input script, set up from the command line.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "app/autoplay/autoplayer.h"
#include "app/options.h"
#include "engine/core/profile.h"
#include "engine/core/runtime.h"
#include "engine/input/input.h"
#include "engine/input/input_script.h"
#include "engine/services/local_services.h"
#include "engine/ui_draw/focus.h"
#include "engine/ui_draw/pointer.h"

namespace duskline {

class Session {
  public:
    Session(const Options& o, const std::filesystem::path& assets,
            const std::filesystem::path& data, std::optional<dusk::InputScript> script);
    // Closing the game takes the scene down as a scene change does, with its behaviours'
    // last steps: what one finishes on its way out (a promotion its rank bar still waited
    // for) is kept, not dropped with the process.
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // Checks the name and loads the scene now. 0 on success, else the exit code (2: unknown
    // name, with the list printed; 1: the scene file is broken, error logged).
    int start(const std::string& scene);
    bool quitRequested() const { return rt.quitRequested() || services->appQuit.quitRequested(); }
    // Clicks the UI button at that object path of the active scene, as the pointer would;
    // false with a warning when there is none there that can be used.
    bool clickButton(std::string_view path);

    // Lets the autoplayer play from the next frame on the goal of --autoplay, or watch the
    // replay of --input hands off; with --record what it presses goes into `recording`.
    void startAutoplay(const Options& o);
    // The autoplayer is done: the run should end.
    bool autoplayFinished() const { return autoplayer && autoplayer->finished(); }
    // Ends an autoplay run: the summary line and its file, the recording. The exit code.
    int finishAutoplay(const Options& o);

    dusk::Runtime rt;
    dusk::Input input;
    std::unique_ptr<dusk::LocalServices> services;
    dusk::Services serviceSet;  // what the runtime's context hands the game
    std::optional<dusk::InputScript> script;
    // Where the script's clicks, gamepad events and fingers go. Headless, fingers work the
    // on-screen controls through `pointer`; the window puts fingers and the gamepad through
    // its device layer instead, and dispatches `pointer` itself.
    dusk::InputScript::Handlers scriptHandlers;
    dusk::UiPointer pointer;
    bool dispatchPointer = true;
    std::unique_ptr<autoplay::Autoplayer> autoplayer;
    autoplay::Recording recording;
    dusk::FocusNavigator focus;                  // keys and gamepad on the interface
    int screenWidth = 1280, screenHeight = 720;  // the window's pixels (headless: the reference)
};

// Seconds of the run's clock an autoplay run may take before it gives up (--seconds or
// --frames, else an hour).
double autoplayTimeLimit(const Options& o);

// Frames run before --bench-frames starts measuring: scene set-up, first uses of atlases
// and lists, shaders compiled on first draw.
constexpr int kBenchWarmupFrames = 60;

// Prints the frame profile of a --bench-frames run to the log: the table, memory and, with
// --allocation-sites, where the measured frames allocated.
void printBenchReport(const Options& o, const dusk::FrameProfiler& profile,
                      const std::string& what);
// "38 ms after the process started (31 ms after its libraries were loaded)", for the
// start-up lines.
std::string startupTime();

// Arms the allocation counter of this program for a --bench-frames run.
void setUpBenchProfile(const Options& o, dusk::FrameProfiler& profile);

// Reads --input; false with the message printed when the file is bad.
bool loadScript(const Options& o, std::optional<dusk::InputScript>& script);

}  // namespace duskline
