// Command-line options of `duskline`.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace duskline {

struct Options {
    bool headless = false;
    bool checkScenes = false;
    std::string scene;  // empty: the default first scene
    std::optional<int> frames;
    std::optional<double> seconds;
    std::filesystem::path dataDir;    // empty: DUSKLINE_DATA_DIR or the per-user folder
    std::filesystem::path assetsDir;  // empty: the project's assets/
    std::uint64_t seed = 1;
    float dt = 1.0f / 60.0f;
    std::filesystem::path inputFile;
    std::string platform;  // "desktop" or "phone"
    // Autoplay: the goal ("story:N", "battle:K"; empty: no autoplay) and where to write what
    // it pressed as an input script.
    std::string autoplay;
    std::filesystem::path recordFile;
    // The guns in the two weapon slots of a play scene started by --scene (gun numbers 0..6,
    // as the armory numbers them); empty: the game state's defaults.
    std::vector<int> guns;

    // The window.
    int width = 1280;
    int height = 720;
    bool fullscreen = false;
    bool gles = false;                 // OpenGL ES 3.0 instead of OpenGL 3.3 core
    bool frameTime = false;            // the F3 frame-time counter from the start
    std::optional<int> renderScale;    // percent of the window's pixels the 3D view is drawn at
    std::optional<int> pixelLights;    // lamps each draw lights per pixel; empty: the renderer's
    std::filesystem::path screenshot;  // write the last frame here and quit
    std::optional<int> benchFrames;    // run this many fixed steps and print the frame profile
    bool allocationSites = false;      // with benchFrames: name where measured frames allocate
    bool bakeNavmesh = false;          // build the scene's navigation mesh into its baked file
    // With no display, run the story scene headless instead of failing (the README's run
    // command uses this).
    bool fallbackHeadless = false;
};

// Parses argv. On a wrong option or value prints a clear message and returns the exit code
// to use (2) in `exitCode`; on --help prints the usage, on --version the version, and sets
// it to 0.
std::optional<Options> parseOptions(int argc, char** argv, int& exitCode);

// DUSKLINE_DATA_DIR, else $XDG_DATA_HOME/duskline, else ~/.local/share/duskline.
std::filesystem::path defaultDataDir();

// The shipped assets: those of an installed game (the folder `installed`, relative to the
// program's own folder, e.g. ../share/duskline beside PREFIX/games/duskline) when they are
// there, else `built`, the source tree's folder the program was built from.
std::filesystem::path shippedAssetsDir(const std::filesystem::path& built,
                                       const std::filesystem::path& installed);

}  // namespace duskline
