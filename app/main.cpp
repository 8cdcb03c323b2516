// `duskline`: the desktop window, the headless runner and the scene checker. With no display
// a window start fails in one line (exit 2), or with --fallback-headless runs the story scene
// headless and says so; a build without window support always does the latter.
#include <cmath>
#include <iostream>
#include <optional>

#include "app/options.h"
#include "app/session.h"
#if DUSKLINE_HAS_WINDOW
#include "app/desktop.h"
#endif
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/core/scene_file.h"
#include "game/game.h"

namespace {

using namespace duskline;

int checkScenes(const std::filesystem::path& assets) {
    auto problems = dusk::checkAssets(assets, sceneList());
    for (auto& p : problems) dusk::Log::error(p.text());
    if (problems.empty()) {
        dusk::Log::info("Scene check: all scene files and prefabs in " + assets.string() +
                        " are good");
        return 0;
    }
    dusk::Log::error("Scene check: " + std::to_string(problems.size()) + " problem(s) in " +
                     assets.string());
    return 1;
}

int runHeadless(const Options& o, const std::filesystem::path& assets,
                const std::filesystem::path& data) {
    std::optional<dusk::InputScript> script;
    if (!loadScript(o, script)) return 2;
    Session session(o, assets, data, std::move(script));
    dusk::Runtime& rt = session.rt;

    std::string scene = o.scene.empty() ? "NightSurvival" : o.scene;
    if (int code = session.start(scene); code != 0) return code;

    long frames;
    if (o.frames) {
        frames = *o.frames;
    } else {
        double seconds =
            o.seconds ? *o.seconds : (session.script ? session.script->endTime() + 1.0 : 10.0);
        frames = std::lround(seconds / o.dt);
    }
    long ran = 0;
    for (; ran < frames; ++ran) {
        if (session.quitRequested()) break;
        rt.frame(o.dt);
    }
    dusk::Log::info("Ran " + std::to_string(ran) + " frames of " + scene + " (" +
                    (rt.activeScene() ? rt.activeScene()->name() : std::string("no scene")) +
                    " at the end)");
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    int exitCode = 0;
    auto options = parseOptions(argc, argv, exitCode);
    if (!options) return exitCode;
    Options& o = *options;

    if (o.headless && (!o.screenshot.empty() || o.benchFrames)) {
        std::cerr << "duskline: --screenshot and --bench-frames draw in a window; leave out "
                     "--headless\n";
        return 2;
    }
#if DUSKLINE_HAS_WINDOW
    if (o.benchFrames) installBenchClock(true);
#endif
    registerComponents();
#if DUSKLINE_HAS_WINDOW
    if (o.benchFrames) installBenchClock(false);
#endif
    std::filesystem::path assets = o.assetsDir.empty() ? DUSKLINE_ASSETS_DIR : o.assetsDir;
    if (o.checkScenes) return checkScenes(assets);

    std::filesystem::path data = o.dataDir.empty() ? defaultDataDir() : o.dataDir;
    std::error_code ec;
    std::filesystem::create_directories(data, ec);
    if (ec) {
        std::cerr << "duskline: can not create the data folder " << data << ": " << ec.message()
                  << "\n";
        return 2;
    }
    dusk::Log::setFile(data / "duskline.log");

    if (o.headless) return runHeadless(o, assets, data);
#if DUSKLINE_HAS_WINDOW
    DesktopResult r = runDesktop(o, assets, data);
    if (!r.noDisplay) return r.exitCode;
    if (!o.fallbackHeadless || !o.screenshot.empty() || o.benchFrames) {
        std::cerr << "duskline: no display to open a window on (" << r.why
                  << "); use --headless to run without one\n";
        return 2;
    }
    dusk::Log::info("No display to open a window on (" + r.why +
                    "): running the story scene headless instead");
#else
    dusk::Log::info("This build has no window: running the story scene headless");
#endif
    if (o.scene.empty()) o.scene = "NightSurvival";
    return runHeadless(o, assets, data);
}
