// The desktop window: SDL2 window with an OpenGL 3.3 core (or ES 3.0) context, the frame
// loop on real time steps, screenshots and the frame-time benchmark.
#pragma once

#include <filesystem>
#include <string>

#include "app/options.h"

namespace duskline {

struct DesktopResult {
    bool noDisplay = false;  // nothing was run: there is no display to open a window on
    std::string why;         // for the one-line message
    int exitCode = 0;
};

DesktopResult runDesktop(const Options& o, const std::filesystem::path& assets,
                         const std::filesystem::path& data);

}  // namespace duskline
