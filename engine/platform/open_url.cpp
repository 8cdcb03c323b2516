// The system's link opener.
#include "engine/platform/open_url.h"

#include <SDL.h>

namespace dusk {

bool openUrlInSystem(const std::string& url, std::string& why) {
    if (SDL_OpenURL(url.c_str()) == 0) return true;
    why = SDL_GetError();
    return false;
}

}  // namespace dusk
