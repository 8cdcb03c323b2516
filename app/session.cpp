// Runtime set-up shared by the headless runner and the window.
#include "app/session.h"

#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>

#include "app/alloc_count.h"
#include "engine/audio/audio.h"
#include "engine/core/log.h"
#include "engine/ui/button.h"
#include "game/frontend/settings_screen.h"
#include "game/game.h"
#include "game/level/game_manager.h"
#include "game/level/scenes.h"
#include "game/player/back_key.h"

namespace duskline {

namespace {
// Runs inside the constructor's initializer list, because the runtime takes its whole
// configuration when it is built. The scene list always comes from the game; only the seed is read
// from the options here.
dusk::RuntimeConfig configOf(const Options& o, const std::filesystem::path& assets,
                             const std::filesystem::path& data) {
    dusk::RuntimeConfig config;
    config.assetsDir = assets;
    config.dataDir = data;
    config.sceneList = sceneList();
    config.seed = o.seed;
    return config;
}
}  // namespace

bool loadScript(const Options& o, std::optional<dusk::InputScript>& script) {
    // No input file counts as success and leaves `script` as it was, so callers must test the
    // optional, not this result, to know whether there is a script.
    if (o.inputFile.empty()) return true;
    std::string error;
    script = dusk::InputScript::load(o.inputFile, &error);
    if (!script) {
        std::cerr << "duskline: " << error << "\n";
        return false;
    }
    return true;
}

Session::Session(const Options& o, const std::filesystem::path& assets,
                 const std::filesystem::path& data, std::optional<dusk::InputScript> s)
    : rt(configOf(o, assets, data)),
      services(dusk::makeLocalServices(data)),
      serviceSet(services->services()),
      script(std::move(s)) {
    if (auto p = dusk::parsePlatform(o.platform)) input.setPlatform(*p);
    // The history of plays is for tests; the game keeps none.
    dusk::Audio::setKeepingPlays(false);
    rt.context().setInput(&input);
    rt.context().setServices(&serviceSet);
    // Ads count down on the runtime's real clock, so fixed-step runs are reproducible.
    services->advertising.setClock([this] { return rt.time().unscaledTime; });
    applyStoredSettings(rt);
    if (o.guns.size() == 2) {
        GameManager::Instance().Gun1 = o.guns[0] + 1;
        GameManager::Instance().Gun2 = o.guns[1] + 1;
    }

    scriptHandlers.click = [this](std::string_view path) { clickButton(path); };
    scriptHandlers.finger = [this](const dusk::ScriptEvent& e) {
        dusk::feedScriptFinger(input, e);
        using Kind = dusk::UiPointer::Kind;
        const Kind kind = e.verb == dusk::ScriptVerb::TouchDown   ? Kind::Press
                          : e.verb == dusk::ScriptVerb::TouchMove ? Kind::Move
                                                                  : Kind::Release;
        pointer.queue(kind, dusk::scriptFingerId(e.finger), e.position);
    };

    rt.addFrameHook(dusk::Runtime::Stage::BeginFrame, [this] {
        input.beginFrame();
        if (script) script->apply(rt.time().unscaledTime, input, scriptHandlers);
        if (dispatchPointer) pointer.dispatch(rt, screenWidth, screenHeight);
        // The autoplayer acts where a script does, so that its recording replays alike.
        if (autoplayer) autoplayer->frame();
        services->advertising.pump();
        // A back or close button that took the Cancel press (Escape off phones) used the
        // key up: the play beneath does not pause as well.
        if (!focus.update(rt, screenWidth, screenHeight)) answerBackKey(rt);
    });
    rt.addFrameHook(dusk::Runtime::Stage::EndFrame, [this] { input.endFrame(); });
}

bool Session::clickButton(std::string_view path) {
    // The active scene's interface, then what lives across scenes (the ads' overlay).
    dusk::Scene* scene = rt.activeScene();
    dusk::GameObject* obj = scene ? scene->findPath(path) : nullptr;
    // The persistent scene is searched only when the active scene has nothing at that path. An
    // object found there without a Button ends in the warning, even if the persistent scene has a
    // button at the same path.
    if (!obj) obj = rt.persistentScene().findPath(path);
    auto* button = obj ? obj->getComponent<dusk::Button>() : nullptr;
    if (!button) {
        dusk::Log::warning("Input script: no button at " + std::string(path));
        return false;
    }
    return button->click();
}

double autoplayTimeLimit(const Options& o) {
    // Seconds win over frames when both are given. 600 frames at a step of 1/60 give about 10
    // seconds.
    if (o.seconds) return *o.seconds;
    if (o.frames) return *o.frames * double(o.dt);
    return 3600.0;
}

void Session::startAutoplay(const Options& o) {
    autoplay::Autoplayer::Settings settings;
    settings.goal = *autoplay::parseGoal(o.autoplay);  // checked by the option parser
    settings.timeLimit = autoplayTimeLimit(o);
    settings.handsOff = script.has_value();
    const char* trace = std::getenv("DUSKLINE_AUTOPLAY_TRACE");
    // Unset, empty and exactly "0" leave the trace off; any other value turns it on.
    settings.trace = trace && *trace && std::string_view(trace) != "0";
    autoplay::Hands hands(
        input, [this](std::string_view path) { return clickButton(path); },
        o.recordFile.empty() ? nullptr : &recording);
    autoplayer = std::make_unique<autoplay::Autoplayer>(rt, std::move(hands), settings);
}

int Session::finishAutoplay(const Options& o) {
    if (!autoplayer) return 0;
    // A run cut short by its frame count or a quit is stopped here first, so that the exit code
    // and summary below describe a finished autoplay.
    if (!autoplayer->finished()) autoplayer->stop("the run ended first");
    int code = autoplayer->exitCode();
    const std::string line = autoplayer->summary();
    dusk::Log::info(line);
    if (!o.recordFile.empty()) {
        std::string error;
        if (!recording.write(o.recordFile, error)) {
            std::cerr << "duskline: " << error << "\n";
            // A failed write turns success into 1 but keeps a nonzero code from the autoplayer
            // itself.
            if (code == 0) code = 1;
        } else {
            dusk::Log::info("Autoplay recording written to " + o.recordFile.string() + " (" +
                            std::to_string(recording.lines().size()) + " events)");
        }
    }
    return code;
}

Session::~Session() {
    // An empty scene in place of the last one, outside any frame: the old one is torn down
    // at once, with its callbacks, while the services are still here.
    if (rt.activeScene()) rt.createEmptyScene("Closed");
}

int Session::start(const std::string& scene) {
    // The drill scenes of the controller variants are not in the build list but can be run.
    if (rt.sceneIndex(scene) < 0 && !isGameScene(scene)) {
        std::cerr << "duskline: unknown scene \"" << scene << "\"; the scenes are:";
        for (const SceneRoleRow& r : kSceneRoles)
            if (r.role != SceneRole::None) std::cerr << " " << r.name;
        std::cerr << "\n";
        return 2;
    }
    return rt.loadSceneNow(scene) ? 0 : 1;
}

namespace {

// Set while the program's statics are made: after the dynamic loader, before main.
const auto gLoaded = std::chrono::steady_clock::now();

// Milliseconds since the kernel started this process (to its clock tick, 10 ms on most
// systems); negative when unknown.
double msSinceProcessStart() {
    std::ifstream in("/proc/self/stat");
    std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Field 22, counted after the command name, which may hold spaces but ends at the last ')'.
    auto close = stat.rfind(')');
    if (close == std::string::npos) return -1;
    // Skipping the ')' and the space after it puts the stream at field 3. The loop therefore
    // counts from 3, and `f` holds field 22, the start time in clock ticks since boot, when it
    // ends.
    std::istringstream fields(stat.substr(close + 2));
    std::string f;
    for (int i = 3; i <= 22 && fields >> f; ++i) {
    }
    const double ticks = std::atof(f.c_str()), hz = double(sysconf(_SC_CLK_TCK));
    timespec now{};
    // The boot-time clock is used because the start time also counts from boot. At 100 ticks a
    // second, a start at tick 12345 is 123.45 s; if the clock now reads 123.50 s, the result is 50
    // ms.
    if (hz <= 0 || clock_gettime(CLOCK_BOOTTIME, &now) != 0) return -1;
    return (double(now.tv_sec) + double(now.tv_nsec) * 1e-9 - ticks / hz) * 1000.0;
}

// The pages of this process alone (Private_Clean + Private_Dirty), in MB: what the resident
// figure holds less the shared libraries' code (the GL driver's is large); -1 when unknown.
double privateMemory() {
    std::ifstream in("/proc/self/smaps_rollup");
    std::string line;
    double kb = 0;
    bool found = false;
    while (std::getline(in, line))
        if (line.rfind("Private_Clean:", 0) == 0 || line.rfind("Private_Dirty:", 0) == 0) {
            kb += std::atof(line.c_str() + 14);
            found = true;
        }
    return found ? kb / 1024.0 : -1.0;
}

// "resident memory 84.1 MB (peak 90.3 MB), private 52.0 MB" from the kernel's account of
// this process.
std::string residentMemory() {
    std::ifstream in("/proc/self/status");
    std::string line;
    double rss = -1, peak = -1;
    while (std::getline(in, line)) {
        if (line.rfind("VmRSS:", 0) == 0) rss = std::atof(line.c_str() + 6) / 1024.0;
        if (line.rfind("VmHWM:", 0) == 0) peak = std::atof(line.c_str() + 6) / 1024.0;
    }
    if (rss < 0) return "resident memory unknown";
    char buf[128];
    const double own = privateMemory();
    if (own >= 0)
        std::snprintf(buf, sizeof buf, "resident memory %.1f MB (peak %.1f MB), private %.1f MB",
                      rss, peak, own);
    else
        std::snprintf(buf, sizeof buf, "resident memory %.1f MB (peak %.1f MB)", rss, peak);
    return buf;
}

}  // namespace

std::string startupTime() {
    const double loaded =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - gLoaded)
            .count();
    const double process = msSinceProcessStart();
    char buf[128];
    // The process figure is only as fine as a clock tick, so the larger of the two is printed: the
    // time since process start never reads as less than the time since loading.
    if (process >= 0)
        std::snprintf(buf, sizeof buf,
                      "%.0f ms after the process started (%.1f ms after its libraries were loaded)",
                      std::max(process, loaded), loaded);
    else
        std::snprintf(buf, sizeof buf, "%.1f ms after the program's libraries were loaded", loaded);
    return buf;
}

void setUpBenchProfile(const Options& o, dusk::FrameProfiler& profile) {
    // Without a working counter the profile is left as it is, and the bench still measures times.
    if (!alloc::available()) return;
    profile.setAllocationCounter(&alloc::count);
    (void)o;
}

void printBenchReport(const Options& o, const dusk::FrameProfiler& profile,
                      const std::string& what) {
    dusk::Log::info("Bench: " + std::to_string(profile.frames()) + " frames of " + what +
                    ", after " + std::to_string(kBenchWarmupFrames) + " warm-up frames");
    for (auto& line : profile.table()) dusk::Log::info("Bench: " + line);
    dusk::Log::info("Bench: " + residentMemory());
    if (!o.allocationSites) return;
    // Every site of our own code, and the busiest of the libraries' (the GL driver's).
    auto sites = alloc::sites(400);
    if (sites.empty()) dusk::Log::info("Bench: no allocations in the measured frames");
    std::uint64_t ours = 0, theirs = 0;
    int shownTheirs = 0;
    for (auto& s : sites) {
        (s.ours ? ours : theirs) += s.count;
        // The counter moves only for library sites, since `||` stops early at our own; the first
        // eight of theirs are printed. The totals below still include the sites that were not
        // printed.
        if (s.ours || shownTheirs++ < 8) dusk::Log::info("Bench: allocated " + s.where);
    }
    dusk::Log::info("Bench: allocations by our code " + std::to_string(ours) + ", by libraries " +
                    std::to_string(theirs));
}

}  // namespace duskline
