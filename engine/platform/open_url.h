// Hands an address to the system, which opens it in the player's browser (SDL_OpenURL:
// xdg-open on Linux, started directly, never through a shell).
#pragma once

#include <string>

namespace dusk {

// False with the reason in `why` when the system could not take it.
bool openUrlInSystem(const std::string& url, std::string& why);

}  // namespace dusk
