// Command-line parsing on CLI11.
#include "app/options.h"

#include <unistd.h>

#include <CLI/CLI.hpp>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <limits>
#include <string>

#include "app/autoplay/goal.h"
#include "engine/input/input_script.h"

namespace duskline {

namespace {

// CLI11's ranges let "nan" through (it compares false both ways), and a number type takes
// "-1" for an unsigned one by wrapping it round; these say no instead.
const CLI::Validator finiteNumber(
    [](std::string& text) {
        char* end = nullptr;
        const double v = std::strtod(text.c_str(), &end);
        // strtod leaves end at the first character it could not use: end still at the start means
        // no number at all ("abc"), and end short of the terminator means trailing text ("1.5x").
        // It reads "inf" and "nan" without complaint, so those need the isfinite test.
        if (end == text.c_str() || *end != '\0' || !std::isfinite(v))
            return std::string("Value " + text + " is not a finite number");
        // To CLI11 an empty string means the value passed; any other text becomes the error
        // message.
        return std::string();
    },
    "NUMBER");
const CLI::Validator notNegative(
    [](std::string& text) {
        // A minus anywhere is refused, not only a leading one, so this suits whole numbers: a
        // small fraction written as "1e-3" would be turned away too.
        if (text.find('-') != std::string::npos)
            return std::string("Value " + text + " must not be negative");
        return std::string();
    },
    "");

// An empty value names nothing: without this, `--data-dir ""` would quietly use the default
// folder and `--screenshot ""` write no picture.
const CLI::Validator nonEmpty(
    [](std::string& text) {
        return text.empty() ? std::string("an empty value names nothing") : std::string();
    },
    "");

// A whole number that fits 64 bits: a bigger one is refused rather than cut to the largest.
const CLI::Validator fits64Bits(
    [](std::string& text) {
        // strtoull by itself would skip leading spaces and take a sign, so only plain digits get
        // as far as the size test.
        const bool digits =
            !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
        // strtoull sets errno on overflow but does not clear it on success; an ERANGE left by an
        // earlier call would refuse a good number.
        errno = 0;
        // The comma drops the converted value and keeps only its effect on errno.
        // 18446744073709551615 passes; one more sets ERANGE and is refused.
        if (!digits || (std::strtoull(text.c_str(), nullptr, 10), errno == ERANGE))
            return std::string("Value " + text + " is not a whole number from 0 to " +
                               std::to_string(std::numeric_limits<std::uint64_t>::max()));
        return std::string();
    },
    "");

// The picture goes to a file: a folder, a device or a FIFO there is refused before the run
// (the write would leave it alone anyway, after the whole run).
const CLI::Validator pictureFile(
    [](std::string& text) {
        std::error_code ec;
        // The error_code form reports trouble without throwing, and status follows symbolic links,
        // so a link to a folder counts as a folder.
        const auto st = std::filesystem::status(text, ec);
        // A missing path is the usual case, a new picture. A path that can not be looked at passes
        // as well; a write that fails is reported after the run, with exit code 1.
        if (ec || st.type() == std::filesystem::file_type::not_found ||
            st.type() == std::filesystem::file_type::regular)
            return std::string();
        const char* kind = st.type() == std::filesystem::file_type::directory ? "a folder"
                           : st.type() == std::filesystem::file_type::fifo    ? "a FIFO"
                           : st.type() == std::filesystem::file_type::character ||
                                   st.type() == std::filesystem::file_type::block
                               ? "a device"
                               : "no regular file";
        return text + " is " + kind + ", not a file to write the picture to";
    },
    "");

const CLI::Validator goal(
    [](std::string& text) {
        std::string why;
        // The parsed goal is dropped here: only whether the text parses matters, and the option
        // keeps the text.
        return autoplay::parseGoal(text, &why) ? std::string() : why;
    },
    "GOAL");

}  // namespace

std::optional<Options> parseOptions(int argc, char** argv, int& exitCode) {
    Options o;
    CLI::App app{"Duskline: a first-person shooter of night missions and team battles"};
    app.set_version_flag("--version", "duskline " DUSKLINE_VERSION, "Print the version and exit");
    // The returned pointer is kept, as for a few options below, so that another option can name
    // this one in needs or excludes.
    auto* headless =
        app.add_flag("--headless", o.headless, "Run without a window, with a fixed time step");
    app.add_flag("--check-scenes", o.checkScenes,
                 "Load every scene file and prefab and report all problems (exit 1 if any)");
    app.add_option("--scene", o.scene, "Scene to start on (by name)")->check(nonEmpty);
    auto* frames = app.add_option("--frames", o.frames, "Number of frames to run (headless)")
                       ->check(CLI::Range(1, 1000000000));
    auto* seconds = app.add_option("--seconds", o.seconds, "Seconds of game time to run (headless)")
                        ->check(finiteNumber)
                        ->check(CLI::Range(0.0, dusk::kMaxRunSeconds));
    frames->excludes(seconds);
    app.add_option("--data-dir", o.dataDir, "Folder for the save file, preferences and logs")
        ->check(nonEmpty);
    app.add_option("--assets", o.assetsDir, "Asset folder to use instead of the project's")
        ->check(CLI::ExistingDirectory);
    // fits64Bits would refuse "-1" too; notNegative comes first so that the message names the
    // sign.
    app.add_option("--seed", o.seed, "Seed of the random source")
        ->check(notNegative)
        ->check(fits64Bits);
    app.add_option("--dt", o.dt, "Fixed real time step in seconds (headless)")
        ->check(finiteNumber)
        ->check(CLI::Range(0.0001, 1.0));
    app.add_option("--input", o.inputFile, "Input script to play (headless)")
        ->check(CLI::ExistingFile);
    auto* autoplay =
        app.add_option("--autoplay", o.autoplay,
                       "Let the game play itself from the splash screen: story:N (N = 1 to 5) "
                       "or battle:K (K = 10, 20, 40); with --input, watch that replay instead")
            ->expected(0, 1)
            ->default_str("story:1")
            ->check(nonEmpty)
            ->check(goal);
    // The comma splits "2,6" into two values and the range is checked on each, so "2" alone and
    // "2,7" are both refused.
    app.add_option("--guns", o.guns,
                   "Guns in the two weapon slots of a play scene, as two numbers 0 to 6 "
                   "(pistol, double pistol, smg, PDR, SC rifle, CQ16, AM rifle), e.g. 2,6")
        ->delimiter(',')
        ->expected(2)
        ->check(CLI::Range(0, 6));
    app.add_option("--record", o.recordFile,
                   "Write what the autoplayer pressed to this file as an input script")
        ->check(nonEmpty)
        ->needs(autoplay);
    app.add_option("--platform", o.platform, "desktop or phone")
        ->check(CLI::IsMember({"desktop", "phone"}));
    app.add_option("--width", o.width, "Window width in pixels (default 1280)")
        ->check(CLI::Range(64, 16384));
    app.add_option("--height", o.height, "Window height in pixels (default 720)")
        ->check(CLI::Range(64, 16384));
    app.add_flag("--fullscreen", o.fullscreen, "Start in full screen (F11 toggles)");
    app.add_flag("--gles", o.gles, "Ask for an OpenGL ES 3.0 context instead of OpenGL 3.3 core");
    app.add_flag("--frame-time", o.frameTime, "Show the frame profiler (F3 toggles)");
    app.add_option("--pixel-lights", o.pixelLights,
                   "Lamps lit per pixel on each surface, 0 to 8 (default 2); further lamps "
                   "are lit per vertex. More looks sharper and costs more on slow graphics")
        ->check(CLI::Range(0, 8));
    // Left unset, the stored settings decide; runDesktop divides a given value by 100, so 50
    // becomes a scale of 0.5.
    app.add_option("--render-scale", o.renderScale,
                   "Draw the 3D view at this percentage of the window's resolution, 25 to 100, "
                   "scaled up under a sharp interface (default: the settings', else 100)")
        ->check(CLI::Range(25, 100));
    auto* shot = app.add_option("--screenshot", o.screenshot,
                                "Run the scene for --seconds (default 1) of fixed steps, write the "
                                "last frame to this PNG file and quit")
                     ->check(nonEmpty)
                     ->check(pictureFile);
    auto* bench = app.add_option("--bench-frames", o.benchFrames,
                                 "After 60 warm-up frames, run this many fixed steps as fast as "
                                 "possible and print the frame profile (median, p95, p99 of "
                                 "each part of the frame, allocations, memory)")
                      ->check(CLI::Range(1, 1000000000));
    // frameLimit in the desktop run looks at the screenshot first, so with both given the bench's
    // frame count would go unused.
    shot->excludes(bench);
    app.add_flag("--allocation-sites", o.allocationSites,
                 "With --bench-frames: name the code that allocated during the measured frames")
        ->needs(bench);
    // runHeadless is where this flag reaches dusk::Navigation::baking(), hence the need for
    // --headless.
    app.add_flag("--bake-navmesh", o.bakeNavmesh,
                 "Build the scene's navigation mesh and write it to the asset folder's "
                 "navmesh/SCENE.KEY.navmesh, which later starts read instead of building")
        ->needs(headless);
    // main still fails without a display when --screenshot or --bench-frames is given, even with
    // this flag.
    app.add_flag("--fallback-headless", o.fallbackHeadless,
                 "When there is no display, run the story scene headless instead of failing");
    try {
        app.parse(argc, argv);
        // A bare --autoplay means story:1; an empty value given for it names no goal (with
        // the value optional, CLI11 checks no empty text).
        for (const std::string& given : autoplay->results())
            if (given.empty())
                throw CLI::ValidationError("--autoplay", "an empty value names nothing");
        // The rest of the program tests o.autoplay.empty() to tell an autoplay run, so the text
        // must not stay empty once the option was given.
        if (autoplay->count() > 0 && o.autoplay.empty()) o.autoplay = "story:1";
        // --autoplay with --input is allowed and watches a replay, so --record's need for
        // --autoplay does not rule this pair out. Throwing inside the try sends it through the
        // same one-line report as CLI11's own errors.
        if (!o.recordFile.empty() && !o.inputFile.empty())
            throw CLI::ValidationError("--record",
                                       "records a run the autoplayer plays, not a "
                                       "replayed --input");
    } catch (const CLI::Success& e) {  // --help or --version: printed, and exit 0
        // This handler has to stand before the next: CLI::Success derives from CLI::ParseError,
        // and --help would otherwise be reported as an error with exit code 2.
        exitCode = app.exit(e);
        return std::nullopt;
    } catch (const CLI::ParseError& e) {
        // One line, however long CLI11's text: the first of its lines.
        std::string what = e.what();
        if (auto nl = what.find('\n'); nl != std::string::npos) what.resize(nl);
        std::cerr << "duskline: " << what << " (see duskline --help)\n";
        exitCode = 2;
        return std::nullopt;
    }
    return o;
}

// The first variable that is set and not empty wins. DUSKLINE_DATA_DIR is taken as it is, while
// XDG_DATA_HOME=/x gives /x/duskline. Nothing is created here; main makes the folder.
std::filesystem::path defaultDataDir() {
    if (const char* d = std::getenv("DUSKLINE_DATA_DIR"); d && *d) return d;
    if (const char* x = std::getenv("XDG_DATA_HOME"); x && *x)
        return std::filesystem::path(x) / "duskline";
    if (const char* h = std::getenv("HOME"); h && *h)
        return std::filesystem::path(h) / ".local" / "share" / "duskline";
    // With none of the three set, the folder depends on where the program was started.
    return std::filesystem::current_path() / "duskline-data";
}

// Looks for the installed assets relative to the running program, so an installed tree can be
// moved as a whole, and falls back to the built path. With the program in /usr/bin and installed
// as "../share/duskline", the folder tried is /usr/share/duskline.
std::filesystem::path shippedAssetsDir(const std::filesystem::path& built,
                                       const std::filesystem::path& installed) {
    char self[4096];
    const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    // readlink returns -1 on failure and writes no terminator, so the string below is built from
    // the length n.
    if (n <= 0 || installed.empty()) return built;
    const std::filesystem::path here =
        std::filesystem::path(std::string(self, std::size_t(n))).parent_path();
    std::error_code ec;
    // lexically_normal folds the ".." in the text alone, without touching the disk.
    const std::filesystem::path folder = (here / installed).lexically_normal();
    // The scenes folder marks a real asset folder, not just a share/duskline of something else.
    if (std::filesystem::is_directory(folder / "scenes", ec)) return folder;
    return built;
}

}  // namespace duskline
