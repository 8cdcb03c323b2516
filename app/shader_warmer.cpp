#include "app/shader_warmer.h"

#include <chrono>
#include <cstdio>
#include <string>
#include <system_error>
#include <utility>

#if defined(__linux__)
#include <malloc.h>
#include <pthread.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

#include "engine/core/log.h"
#include "engine/render/gl/renderer.h"

namespace duskline {

namespace {

// The game's own thread and the rasteriser's come first: the worker has what they leave.
void yieldToTheFrame() {
#if defined(__linux__)
    setpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)), 10);
    pthread_setname_np(pthread_self(), "dusk:warm-up");
#endif
}

}  // namespace

void ShaderWarmer::start(std::vector<unsigned> variants, bool offscreen) {
    stop();
    if (unavailable_) return;
    if (!context_) {
        std::string why;
        context_ = window_->makeWorkerContext(why);
        if (!context_) {
            unavailable_ = true;
            dusk::Log::info("Shader warm-up: none (" + why + ")");
            return;
        }
    }
    stop_ = false;
    done_ = false;
    try {
        thread_ = std::thread(
            [this, variants = std::move(variants), offscreen] { run(variants, offscreen); });
    } catch (const std::system_error& e) {
        // No thread to be had: the driver compiles at first draws, as without a warm-up.
        dusk::Log::info(std::string("Shader warm-up: none (no thread: ") + e.what() + ")");
        giveBack();
    }
}

void ShaderWarmer::run(const std::vector<unsigned>& variants, bool offscreen) {
    yieldToTheFrame();
    const auto began = std::chrono::steady_clock::now();
    int draws = 0;
    bool ok = context_->makeCurrent();
    if (ok) {
        {
            // Its own objects, made and gone with the worker's context current.
            dusk::GlRenderer renderer(api_);
            std::string error;
            ok = renderer.init(error);
            if (ok) draws = renderer.warmUp(variants, offscreen, stop_);
        }
        context_->release();
    }
    done_ = true;
    if (!ok || stop_) return;
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - began).count();
    char line[128];
    std::snprintf(line, sizeof line,
                  "Shader warm-up: %zu lit programs, %d draws in %.0f ms on a second context",
                  variants.size(), draws, ms);
    dusk::Log::info(line);
}

void ShaderWarmer::waitUntilDone() {
    if (thread_.joinable()) thread_.join();
    giveBack();
}

void ShaderWarmer::poll() {
    if (done_) waitUntilDone();
}

void ShaderWarmer::stop() {
    stop_ = true;
    waitUntilDone();
}

void ShaderWarmer::giveBack() {
    // The second context holds tens of megabytes once it has drawn; it is made again for
    // the next scene. The driver's freed memory goes back to the system too, which the
    // game's raised trim threshold would otherwise keep.
    if (!context_) return;
    context_.reset();
    done_ = false;
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

}  // namespace duskline
