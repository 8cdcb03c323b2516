// The game's sounds as recipes: each has the file name it is written to (assets/sounds/
// NAME.wav), what the game uses it for, and the function that synthesizes it.
#pragma once

#include <string>
#include <vector>

#include "tools/soundgen/synth.h"

namespace soundgen {

struct Sound {
    std::string name;
    std::string use;
    Track (*make)();
};

const std::vector<Sound>& sounds();

// Files in assets/sounds made by tools/make_level_assets.cpp; this tool never writes them.
const std::vector<std::string>& reservedNames();

}  // namespace soundgen
