// `duskline-soak`: team battles back to back in one headless process for a long time, the
// scene reloaded for each battle (BoxP5 and NightP5 in turn), with the resident memory
// printed at the start and every few minutes and every error line the game logs.
//   duskline-soak [--minutes M] [--battle-seconds S] [--report-minutes R] [--data-dir DIR]
//                 [--assets DIR]
// M minutes of wall-clock time (default 60), battles of S seconds of game time each
// (default 240) and a report every R minutes (default 10). Exit 1 if any error was logged,
// 130 when stopped early by Ctrl-C.
// Without --data-dir it plays in a fresh temporary folder, removed at the end, also when a
// battle does not load or Ctrl-C stops the soak early.
#include <stdlib.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "app/options.h"
#include "app/session.h"
#include "app/temp_folder.h"
#include "engine/core/log.h"
#include "game/game.h"
#include "game/level/scenes.h"

namespace {

long residentKiB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
    return -1;
}

// Ctrl-C (or a kill) ends the soak after the current frame, so it still reports and cleans up;
// the exit code then says it was stopped (128 + the signal), not that it passed.
volatile std::sig_atomic_t stopRequested = 0;
extern "C" void requestStop(int signal) {
    stopRequested = signal;
}

double argument(int argc, char** argv, const char* name, double fallback) {
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], name) == 0) return std::atof(argv[i + 1]);
    return fallback;
}

}  // namespace

int main(int argc, char** argv) {
    using Clock = std::chrono::steady_clock;
    const double minutes = argument(argc, argv, "--minutes", 60);
    const double battleSeconds = argument(argc, argv, "--battle-seconds", 240);
    const double reportMinutes = argument(argc, argv, "--report-minutes", 10);
    if (!(minutes > 0) || !(battleSeconds > 0) || !(reportMinutes > 0)) {
        std::fprintf(stderr,
                     "duskline-soak: --minutes, --battle-seconds and --report-minutes "
                     "take a number above 0\n");
        return 2;
    }
    std::filesystem::path data, assets = DUSKLINE_ASSETS_DIR;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--data-dir") == 0) data = argv[i + 1];
        if (std::strcmp(argv[i], "--assets") == 0) assets = argv[i + 1];
    }
    std::optional<duskline::TempFolder> fresh;
    if (data.empty()) {
        fresh.emplace("duskline-soak");
        if (fresh->path.empty()) {
            std::fprintf(stderr, "duskline-soak: can not make a temporary data folder: %s\n",
                         std::strerror(errno));
            return 2;
        }
        data = fresh->path;
    }
    std::error_code ec;
    std::filesystem::create_directories(data, ec);
    if (ec) {
        std::fprintf(stderr, "duskline-soak: can not create the data folder %s: %s\n", data.c_str(),
                     ec.message().c_str());
        return 2;
    }
    std::signal(SIGINT, requestStop);
    std::signal(SIGTERM, requestStop);

    duskline::registerComponents();
    dusk::Log::setConsole(false);
    duskline::Options o;
    o.headless = true;
    duskline::Session session(o, assets, data, std::nullopt);
    const float dt = 1.0f / 60.0f;
    const auto start = Clock::now();
    auto elapsedMinutes = [&] {
        return std::chrono::duration<double, std::ratio<60>>(Clock::now() - start).count();
    };
    std::printf("soak: %g min of battles of %g s, data in %s\n", minutes, battleSeconds,
                data.c_str());
    std::printf("soak: 0 min, 0 battles, resident %ld KiB\n", residentKiB());
    std::fflush(stdout);

    long battles = 0, frames = 0, errors = 0;
    double nextReport = reportMinutes;
    // Every team battle of the scene-role table in turn.
    std::vector<std::string> scenes;
    for (const duskline::SceneRoleRow& r : duskline::kSceneRoles)
        if (r.role == duskline::SceneRole::TeamBattle) scenes.emplace_back(r.name);
    auto goOn = [&] { return !stopRequested && elapsedMinutes() < minutes; };
    while (goOn()) {
        const char* scene = scenes[std::size_t(battles) % scenes.size()].c_str();
        if (session.start(scene) != 0) {
            std::printf("soak: %s does not load\n", scene);
            for (const auto& line : dusk::Log::lines())
                if (line.level == dusk::LogLevel::Error)
                    std::printf("soak: %s\n", line.text.c_str());
            return 1;
        }
        ++battles;
        const long steps = long(battleSeconds / dt);
        for (long i = 0; i < steps && goOn(); ++i) {
            session.rt.frame(dt);
            ++frames;
        }
        // Error lines so far, then the record is emptied so it does not grow.
        for (const auto& line : dusk::Log::lines()) {
            if (line.level != dusk::LogLevel::Error) continue;
            ++errors;
            std::printf("soak: error in battle %ld (%s): %s\n", battles, scene, line.text.c_str());
        }
        dusk::Log::clearLines();
        if (elapsedMinutes() >= nextReport) {
            std::printf("soak: %.1f min, %ld battles, %ld frames, resident %ld KiB\n",
                        elapsedMinutes(), battles, frames, residentKiB());
            std::fflush(stdout);
            nextReport += reportMinutes;
        }
    }
    std::printf(
        "soak: %s after %.1f min: %ld battles, %ld frames, %ld error lines, resident "
        "%ld KiB\n",
        stopRequested ? "stopped" : "done", elapsedMinutes(), battles, frames, errors,
        residentKiB());
    return errors > 0 ? 1 : stopRequested ? 128 + stopRequested : 0;
}
