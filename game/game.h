// The game as the app sees it: the scene list in build order and one call that registers
// every component (engine layers and game) with the component registry.
#pragma once

#include <string>
#include <vector>

namespace duskline {

// The scenes of the game in build order; scene files bear exactly these names.
std::vector<std::string> sceneList();

// Registers the components of every engine layer and of the game. Idempotent.
void registerComponents();

}  // namespace duskline
