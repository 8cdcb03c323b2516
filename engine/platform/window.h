// The SDL window with its OpenGL 3.3 core (or ES 3.0) context: what a desktop run and a
// phone build share, apart from any frame loop. The only engine code that opens a window.
#pragma once

#include <memory>
#include <string>

struct SDL_Window;

namespace dusk {

struct WindowOptions {
    std::string title = "Duskline";
    int width = 1280;
    int height = 720;
    bool fullscreen = false;
    bool gles = false;  // OpenGL ES 3.0, the phones' API, instead of OpenGL 3.3 core
    bool vsync = true;  // off to draw as fast as possible (screenshots, measuring)
};

// Whether a display can be opened at all; false with the reason in `why`.
bool displayAvailable(std::string& why);

class Window {
  public:
    enum class Failure {
        None,
        NoDisplay,  // SDL's video could not start: nothing to open a window on
        NoWindow,
        NoContext,
    };
    struct Opened {
        std::unique_ptr<Window> window;
        Failure failure = Failure::None;
        std::string message;  // one line naming the reason, for the person starting the game
    };

    // Starts SDL (video, events, gamepads when it can), opens the window and makes its
    // context current. A missing gamepad layer or vsync is a warning, not a failure.
    static Opened open(const WindowOptions& options);
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // "OpenGL ES 3.0" or "OpenGL 3.3 core".
    const char* apiName() const;
    bool gles() const { return gles_; }

    // The drawable's size in pixels, read again on refreshSize() (after a resize).
    int width() const { return width_; }
    int height() const { return height_; }
    void refreshSize();

    void toggleFullscreen();
    // Relative mouse mode: the pointer is hidden and held, motion keeps coming.
    void setMouseCaptured(bool captured);
    void swap();

    SDL_Window* sdl() const { return window_; }

    // A second context for a worker thread, on a hidden window of the same pixel format, so
    // that what it draws is compiled for the window's framebuffer. Made and destroyed on
    // the thread that owns the window; made current on the worker with makeCurrent(), and
    // let go there with release(), the worker's last call to SDL before it ends.
    class WorkerContext {
      public:
        ~WorkerContext();
        WorkerContext(const WorkerContext&) = delete;
        WorkerContext& operator=(const WorkerContext&) = delete;
        bool makeCurrent();
        void release();

      private:
        friend class Window;
        WorkerContext() = default;
        SDL_Window* window_ = nullptr;
        void* context_ = nullptr;  // SDL_GLContext
    };
    // nullptr with `why` when the system gives no second context.
    std::unique_ptr<WorkerContext> makeWorkerContext(std::string& why);

  private:
    Window() = default;
    SDL_Window* window_ = nullptr;
    void* context_ = nullptr;  // SDL_GLContext
    bool gles_ = false;
    int width_ = 0;
    int height_ = 0;
};

}  // namespace dusk
