// `duskline`: the desktop window, the headless runner and the scene checker. With no display
// a window start fails in one line (exit 2), or with --fallback-headless runs the story scene
// headless and says so; a build without window support always does the latter. Built twice:
// `duskline` without the window's libraries hands window runs over to `duskline-window`.
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <optional>

#include "app/alloc_count.h"
#include "app/options.h"
#include "app/session.h"
#include "app/temp_folder.h"
#if DUSKLINE_HAS_WINDOW
#include "app/desktop.h"
#endif
#include "engine/ai/navigation.h"
#include "engine/animation/skeletal_clip.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/core/scene_file.h"
#include "engine/render/skinned_mesh.h"
#include "game/game.h"

namespace {

using namespace duskline;

// Skinned meshes and clips are read whether or not a scene names them yet: the figure
// generator writes them, and a broken one should show before a level first loads it.
void checkSkinAssets(const std::filesystem::path& assets, std::vector<dusk::SceneError>& out) {
    dusk::AssetDatabase db(assets);
    for (const char* kind : {dusk::SkinnedMesh::assetKind, dusk::AnimationClip::assetKind})
        for (const std::string& name : db.list(kind, "")) {
            std::string error;
            if (!db.load(kind, name, error)) out.push_back({"", "", "", error});
        }
}

int checkScenes(const std::filesystem::path& assets) {
    auto problems = dusk::checkAssets(assets, sceneList());
    checkSkinAssets(assets, problems);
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
    dusk::Navigation::baking() = o.bakeNavmesh;

    const bool autoplaying = !o.autoplay.empty();
    std::string scene = !o.scene.empty() ? o.scene : autoplaying ? "SplashScreen" : "NightSurvival";
    if (autoplaying) session.startAutoplay(o);
    const auto loadStart = std::chrono::steady_clock::now();
    if (int code = session.start(scene); code != 0) return code;
    const auto loaded = std::chrono::steady_clock::now();

    long frames;
    if (autoplaying) {
        // The autoplayer ends the run itself, at the result or at its time limit.
        frames = std::lround(autoplayTimeLimit(o) / o.dt) + 2;
    } else if (o.frames) {
        frames = *o.frames;
    } else {
        double seconds =
            o.seconds ? *o.seconds : (session.script ? session.script->endTime() + 1.0 : 10.0);
        frames = std::lround(seconds / o.dt);
    }
    // --bench-frames: warm-up frames, then the measured ones, profiled like a window's.
    std::optional<dusk::FrameProfiler> profile;
    if (o.benchFrames) {
        frames = *o.benchFrames + kBenchWarmupFrames;
        profile.emplace(std::size_t(*o.benchFrames));
        setUpBenchProfile(o, *profile);
        dusk::FrameProfiler::setActive(&*profile);
    }
    long ran = 0;
    for (; ran < frames; ++ran) {
        if (session.quitRequested() || session.autoplayFinished()) break;
        if (profile) profile->beginFrame();
        const auto frameStart = std::chrono::steady_clock::now();
        rt.frame(o.dt);
        if (profile) profile->endFrame(ran >= kBenchWarmupFrames);
        if (profile && ran + 1 == kBenchWarmupFrames && o.allocationSites) alloc::recordSites(true);
        if (ran == 0) {
            using Ms = std::chrono::duration<double, std::milli>;
            char parts[96];
            std::snprintf(parts, sizeof parts, " (loading the scene %.1f ms, the frame %.2f ms)",
                          Ms(loaded - loadStart).count(),
                          Ms(std::chrono::steady_clock::now() - frameStart).count());
            dusk::Log::info("Start-up: first headless frame done " + startupTime() + parts);
        }
    }
    alloc::recordSites(false);
    if (profile && profile->frames() > 0) printBenchReport(o, *profile, scene + " headless");
    dusk::Log::info("Ran " + std::to_string(ran) + " frames of " + scene + " (" +
                    (rt.activeScene() ? rt.activeScene()->name() : std::string("no scene")) +
                    " at the end)");
    return autoplaying ? session.finishAutoplay(o) : 0;
}

#ifdef DUSKLINE_WINDOW_PROGRAM
// Runs the window program beside this one in this process, with the same arguments; returns
// only when it can not be started.
int handOverToWindow(char** argv) {
    char self[4096];
    const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    std::filesystem::path program =
        n > 0 ? std::filesystem::path(std::string(self, std::size_t(n))).parent_path() /
                    DUSKLINE_WINDOW_PROGRAM
              : std::filesystem::path(DUSKLINE_WINDOW_PROGRAM);
    std::string name = program.string();
    argv[0] = name.data();
    ::execv(name.c_str(), argv);
    std::cerr << "duskline: can not start the window program " << name << ": "
              << std::strerror(errno) << "; use --headless to run without a window\n";
    return 2;
}
#endif

}  // namespace

int main(int argc, char** argv) {
    int exitCode = 0;
    auto options = parseOptions(argc, argv, exitCode);
    if (!options) return exitCode;
    Options& o = *options;

    if (o.headless && !o.screenshot.empty()) {
        std::cerr << "duskline: --screenshot draws in a window; leave out --headless\n";
        return 2;
    }
#ifdef DUSKLINE_WINDOW_PROGRAM
    if (!o.headless && !o.checkScenes) return handOverToWindow(argv);
#endif
    registerComponents();
    std::filesystem::path assets =
        o.assetsDir.empty() ? shippedAssetsDir(DUSKLINE_ASSETS_DIR, DUSKLINE_INSTALLED_ASSETS)
                            : o.assetsDir;
    if (o.checkScenes) return checkScenes(assets);

    // The autoplayer starts like a new player, in a data folder of its own, unless told
    // which one to play in.
    std::optional<TempFolder> fresh;
    if (!o.autoplay.empty() && o.dataDir.empty()) {
        fresh.emplace("duskline-autoplay");
        if (fresh->path.empty()) {
            std::cerr << "duskline: can not make a fresh data folder for the autoplayer\n";
            return 2;
        }
    }
    std::filesystem::path data = fresh               ? fresh->path
                                 : o.dataDir.empty() ? defaultDataDir()
                                                     : o.dataDir;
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
