// Compiles in the background what a scene may first draw in play.
#pragma once

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "engine/platform/window.h"
#include "engine/render/gl/device.h"

namespace duskline {

// Mesa's software rasteriser compiles a program's machine code at its first draw in each
// state, and that is tens of milliseconds a time: a battle's first muzzle flashes and
// falls froze the frame for a quarter of a second at a time, on a machine's first run.
// A worker thread on a second context of the window's pixel format draws each of the
// scene's programs once in each of its states (GlRenderer::warmUp), at a lower priority,
// after the scene's first frame is shown; the driver keeps what it compiles in its shader
// cache, where the window's own first draw of it finds it. With the cache already full
// (every later run) the worker's draws are quick. A driver that compiles at link time
// gains nothing and loses little.
class ShaderWarmer {
  public:
    ShaderWarmer(dusk::Window& window, dusk::gl::Api api) : window_(&window), api_(api) {}
    ~ShaderWarmer() { stop(); }
    ShaderWarmer(const ShaderWarmer&) = delete;
    ShaderWarmer& operator=(const ShaderWarmer&) = delete;

    // Stops a warm-up still going and starts one for `variants` (lit program bits).
    void start(std::vector<unsigned> variants, bool offscreen);
    // Asks the worker to stop after its current draw and waits for it.
    void stop();
    // Waits for the warm-up to finish (a loading screen could; so do the tests).
    void waitUntilDone();
    // Once a frame: a finished warm-up gives its context back, and the memory it used.
    void poll();

  private:
    void run(const std::vector<unsigned>& variants, bool offscreen);  // on the worker
    void giveBack();

    dusk::Window* window_;
    dusk::gl::Api api_;
    std::unique_ptr<dusk::Window::WorkerContext> context_;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> done_{false};
    bool unavailable_ = false;  // no second context: told once, not tried again
};

}  // namespace duskline
