// Command-line parsing on CLI11.
#include "app/options.h"

#include <CLI/CLI.hpp>

#include <cstdlib>
#include <iostream>

namespace duskline {

std::optional<Options> parseOptions(int argc, char** argv, int& exitCode) {
    Options o;
    CLI::App app{"Duskline: a first-person shooter of night missions and team battles"};
    app.add_flag("--headless", o.headless, "Run without a window, with a fixed time step");
    app.add_flag("--check-scenes", o.checkScenes,
                 "Load every scene file and prefab and report all problems (exit 1 if any)");
    app.add_option("--scene", o.scene, "Scene to start on (by name)");
    auto* frames = app.add_option("--frames", o.frames, "Number of frames to run (headless)")
                       ->check(CLI::Range(1, 1000000000));
    auto* seconds = app.add_option("--seconds", o.seconds, "Seconds of game time to run (headless)")
                        ->check(CLI::Range(0.0, 1.0e6));
    frames->excludes(seconds);
    app.add_option("--data-dir", o.dataDir, "Folder for the save file, preferences and logs");
    app.add_option("--assets", o.assetsDir, "Asset folder to use instead of the project's")
        ->check(CLI::ExistingDirectory);
    app.add_option("--seed", o.seed, "Seed of the random source");
    app.add_option("--dt", o.dt, "Fixed real time step in seconds (headless)")
        ->check(CLI::Range(0.0001, 1.0));
    app.add_option("--input", o.inputFile, "Input script to play (headless)")
        ->check(CLI::ExistingFile);
    app.add_option("--platform", o.platform, "desktop or phone")
        ->check(CLI::IsMember({"desktop", "phone"}));
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        exitCode = app.exit(e);
        return std::nullopt;
    } catch (const CLI::ParseError& e) {
        std::cerr << "duskline: " << e.what() << "\n(see duskline --help)\n";
        exitCode = 2;
        return std::nullopt;
    }
    return o;
}

std::filesystem::path defaultDataDir() {
    if (const char* d = std::getenv("DUSKLINE_DATA_DIR"); d && *d) return d;
    if (const char* x = std::getenv("XDG_DATA_HOME"); x && *x)
        return std::filesystem::path(x) / "duskline";
    if (const char* h = std::getenv("HOME"); h && *h)
        return std::filesystem::path(h) / ".local" / "share" / "duskline";
    return std::filesystem::current_path() / "duskline-data";
}

}  // namespace duskline
