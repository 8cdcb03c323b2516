// Window and context set-up on SDL2.
#include "engine/platform/window.h"

#include <SDL.h>

#if defined(__linux__)
#include <sched.h>
#endif

#include <algorithm>
#include <cstdlib>
#include <string>
#include <string_view>

#include "engine/core/log.h"

namespace dusk {

// Opens an SDL window with a current OpenGL context, or reports which stage failed and why.
// Window::open() checks for a display first, then starts SDL, sets the context attributes, and
// creates the window and the context in that order. The Window object owns all of it, so an early
// return after its creation cleans up through the destructor. The remaining methods act on the
// window that open() made.
bool displayAvailable(std::string& why) {
#if defined(__linux__) && !defined(__ANDROID__)
    // SDL would otherwise try the console's DRM device, which is not what a person wants.
    if (!std::getenv("SDL_VIDEODRIVER") && !std::getenv("DISPLAY") &&
        !std::getenv("WAYLAND_DISPLAY")) {
        why = "neither DISPLAY nor WAYLAND_DISPLAY is set";
        return false;
    }
#endif
    (void)why;
    return true;
}

namespace {

// Whether SDL_VIDEODRIVER (or the hint of that name) asks for `driver`; it may list several,
// separated by commas.
bool driverAskedFor(const char* driver) {
    const char* asked = SDL_GetHint(SDL_HINT_VIDEODRIVER);
    if (!asked) return false;
    std::string_view list(asked);
    for (;;) {
        const std::size_t comma = list.find(',');
        if (SDL_strcasecmp(std::string(list.substr(0, comma)).c_str(), driver) == 0) return true;
        if (comma == std::string_view::npos) return false;
        list.remove_prefix(comma + 1);
    }
}

// Mesa's software rasteriser (llvmpipe) shares each frame's tiles among as many threads as
// the process may use cores. The game's own thread takes one of those cores for a part of
// every frame, and the frame then waits on the tiles of the thread it pushed aside: on two
// cores one frame in six took 1.7 times the median. With twice as many threads as cores
// the other threads' tiles fill the gap. Read when the context is made; a GPU's driver
// ignores it, and a value set by the person running the game is kept.
void shareSoftwareRasterTiles() {
#if defined(__linux__)
    if (std::getenv("LP_NUM_THREADS")) return;
    cpu_set_t cores;
    CPU_ZERO(&cores);
    if (sched_getaffinity(0, sizeof cores, &cores) != 0) return;
    const int threads = std::clamp(2 * CPU_COUNT(&cores), 2, 16);
    ::setenv("LP_NUM_THREADS", std::to_string(threads).c_str(), 0);
#endif
}

}  // namespace

Window::Opened Window::open(const WindowOptions& o) {
    Opened result;
    if (!displayAvailable(result.message)) {
        result.failure = Failure::NoDisplay;
        return result;
    }
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        result.failure = Failure::NoDisplay;
        result.message = SDL_GetError();
        SDL_Quit();
        return result;
    }
    // When the display named can not be opened, SDL falls back to a driver that shows
    // nothing: the game would run, unseen, until killed. Only asked for, it is wanted.
    const char* driver = SDL_GetCurrentVideoDriver();
    for (const char* invisible : {"offscreen", "dummy"}) {
        if (driver && SDL_strcasecmp(driver, invisible) == 0 && !driverAskedFor(invisible)) {
            result.failure = Failure::NoDisplay;
            const char* display = std::getenv("DISPLAY");
            const char* wayland = std::getenv("WAYLAND_DISPLAY");
            result.message = std::string("the display ") +
                             (display && *display   ? std::string("DISPLAY=") + display
                              : wayland && *wayland ? std::string("WAYLAND_DISPLAY=") + wayland
                                                    : std::string("of this session")) +
                             " can not be opened, and SDL offered only its " + invisible +
                             " driver, which shows nothing";
            SDL_Quit();
            return result;
        }
    }
    // From here the window's destructor ends SDL, also when opening fails half way.
    std::unique_ptr<Window> w(new Window());
    w->gles_ = o.gles;
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0)
        Log::warning(std::string("No gamepad support: ") + SDL_GetError());

    shareSoftwareRasterTiles();
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK,
                        o.gles ? SDL_GL_CONTEXT_PROFILE_ES : SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, o.gles ? 0 : 3);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE;
    if (o.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    w->window_ = SDL_CreateWindow(o.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                  o.width, o.height, flags);
    if (!w->window_) {
        result.failure = Failure::NoWindow;
        result.message = std::string("can not open a window: ") + SDL_GetError();
        return result;
    }
    w->context_ = SDL_GL_CreateContext(w->window_);
    if (!w->context_) {
        result.failure = Failure::NoContext;
        result.message = std::string("can not get an ") + w->apiName() +
                         " context: " + SDL_GetError() + (o.gles ? "" : " (try --gles)");
        return result;
    }
    SDL_GL_MakeCurrent(w->window_, static_cast<SDL_GLContext>(w->context_));
    if (SDL_GL_SetSwapInterval(o.vsync ? 1 : 0) != 0 && o.vsync)
        Log::warning(std::string("No vsync: ") + SDL_GetError());
    w->refreshSize();
    result.window = std::move(w);
    return result;
}

Window::~Window() {
    // The reverse of opening: context, window, then SDL. The null checks cover an opening that
    // stopped half way.
    if (context_) SDL_GL_DeleteContext(static_cast<SDL_GLContext>(context_));
    if (window_) SDL_DestroyWindow(window_);
    SDL_Quit();
}

const char* Window::apiName() const {
    return gles_ ? "OpenGL ES 3.0" : "OpenGL 3.3 core";
}

void Window::refreshSize() {
    // Pixels, which on a high-density display can outnumber the window's own units.
    SDL_GL_GetDrawableSize(window_, &width_, &height_);
}

void Window::toggleFullscreen() {
    // The desktop flag includes the plain fullscreen bit, so either kind of full screen goes back
    // to a window.
    bool full = SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP;
    SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
}

void Window::setMouseCaptured(bool captured) {
    SDL_SetRelativeMouseMode(captured ? SDL_TRUE : SDL_FALSE);
}

void Window::swap() {
    SDL_GL_SwapWindow(window_);
}

std::unique_ptr<Window::WorkerContext> Window::makeWorkerContext(std::string& why) {
    // The attributes set for the window still hold, so the hidden one gets its format.
    std::unique_ptr<WorkerContext> c(new WorkerContext());
    c->window_ =
        SDL_CreateWindow("Duskline worker", 0, 0, 1, 1, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (c->window_) c->context_ = SDL_GL_CreateContext(c->window_);
    // Making a context makes it current: the window's is put back either way.
    SDL_GL_MakeCurrent(window_, static_cast<SDL_GLContext>(context_));
    if (!c->context_) {
        why = std::string("no second GL context: ") + SDL_GetError();
        return nullptr;
    }
    return c;
}

Window::WorkerContext::~WorkerContext() {
    if (context_) SDL_GL_DeleteContext(static_cast<SDL_GLContext>(context_));
    if (window_) SDL_DestroyWindow(window_);
}

bool Window::WorkerContext::makeCurrent() {
    return SDL_GL_MakeCurrent(window_, static_cast<SDL_GLContext>(context_)) == 0;
}

void Window::WorkerContext::release() {
    SDL_GL_MakeCurrent(window_, nullptr);
    // SDL keeps the current context per thread; the worker's record goes with it.
    SDL_TLSCleanup();
}

}  // namespace dusk
