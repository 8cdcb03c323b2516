// The window and its frame loop. The runtime's frame does the game; this file owns the
// window, the context, the device events, when to draw and the screenshot.
#include "app/desktop.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <vector>

#include "app/bindings.h"
#include "app/session.h"
#include "app/window_input.h"
#include "engine/audio/audio.h"
#include "engine/audio_device/openal_backend.h"
#include "engine/core/log.h"
#include "engine/kit/look_rotator.h"
#include "engine/render/gl/renderer.h"
#include "engine/render/scene_view.h"
#include "engine/ui_draw/canvas.h"
#include "engine/ui_draw/pointer.h"
#include "game/frontend/settings_screen.h"

namespace duskline {

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point t) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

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

double median(std::vector<double> v) {
    if (v.empty()) return 0.0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

double percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0.0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, std::size_t(p * double(v.size())))];
}

// Physics time of the current frame, from the bench clocks around the scene systems.
Clock::time_point gSystemsStart;
double gPhysicsFrameMs = 0.0;
std::vector<double> gPhysicsMs;

struct SystemsStart final : dusk::SceneSystem {
    void fixedStep(float) override { gSystemsStart = Clock::now(); }
};
struct SystemsEnd final : dusk::SceneSystem {
    void fixedStep(float) override { gPhysicsFrameMs += msSince(gSystemsStart); }
};

double benchPhysicsMedianMs() {
    return median(gPhysicsMs);
}

struct SdlWindowControl final : dusk::WindowControl {
    explicit SdlWindowControl(SDL_Window* w) : window(w) {}
    void setFullScreen(bool on) override {
        SDL_SetWindowFullscreen(window, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    }
    SDL_Window* window;
};

struct SdlSession {
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    ~SdlSession() {
        if (context) SDL_GL_DeleteContext(context);
        if (window) SDL_DestroyWindow(window);
        SDL_Quit();
    }
};

std::string format(const char* fmt, double a, double b = 0, double c = 0, double d = 0,
                   double e = 0) {
    char buf[256];
    std::snprintf(buf, sizeof buf, fmt, a, b, c, d, e);
    return buf;
}

}  // namespace

void installBenchClock(bool first) {
    if (first)
        dusk::Scene::registerSystemFactory([](dusk::Scene& s) {
            s.addSystem(typeid(SystemsStart), std::make_unique<SystemsStart>());
        });
    else
        dusk::Scene::registerSystemFactory([](dusk::Scene& s) {
            s.addSystem(typeid(SystemsEnd), std::make_unique<SystemsEnd>());
        });
}

DesktopResult runDesktop(const Options& o, const std::filesystem::path& assets,
                         const std::filesystem::path& data) {
    DesktopResult result;
    if (!displayAvailable(result.why)) {
        result.noDisplay = true;
        result.exitCode = 2;
        return result;
    }
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        result.noDisplay = true;
        result.why = SDL_GetError();
        result.exitCode = 2;
        SDL_Quit();
        return result;
    }
    SdlSession sdl;
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0)
        dusk::Log::warning(std::string("No gamepad support: ") + SDL_GetError());

    const bool fixedSteps = !o.screenshot.empty() || o.benchFrames.has_value();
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
    if (o.fullscreen && !fixedSteps) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    sdl.window = SDL_CreateWindow("Duskline", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                  o.width, o.height, flags);
    const char* apiName = o.gles ? "OpenGL ES 3.0" : "OpenGL 3.3 core";
    if (!sdl.window) {
        std::cerr << "duskline: can not open a window: " << SDL_GetError() << "\n";
        result.exitCode = 2;
        return result;
    }
    sdl.context = SDL_GL_CreateContext(sdl.window);
    if (!sdl.context) {
        std::cerr << "duskline: can not get an " << apiName << " context: " << SDL_GetError()
                  << (o.gles ? "" : " (try --gles)") << "\n";
        result.exitCode = 2;
        return result;
    }
    SDL_GL_MakeCurrent(sdl.window, sdl.context);
    // Vsync for play; as fast as possible for screenshots and measuring.
    if (SDL_GL_SetSwapInterval(fixedSteps ? 0 : 1) != 0 && !fixedSteps)
        dusk::Log::warning(std::string("No vsync: ") + SDL_GetError());

    dusk::GlRenderer renderer(o.gles ? dusk::gl::Api::Es30 : dusk::gl::Api::Core33);
    std::string error;
    if (!renderer.init(error)) {
        std::cerr << "duskline: the renderer can not start on this " << apiName
                  << " context: " << error << "\n";
        result.exitCode = 2;
        return result;
    }

    std::optional<dusk::InputScript> script;
    if (!loadScript(o, script)) {
        result.exitCode = 2;
        return result;
    }
    Session session(o, assets, data, std::move(script));
    dusk::Runtime& rt = session.rt;
    // A phone game: in the window Escape is the phone's back key unless told otherwise.
    if (o.platform.empty()) session.input.setPlatform(dusk::Platform::Phone);
    SdlWindowControl windowControl(sdl.window);
    if (!fixedSteps) {
        session.serviceSet.window = &windowControl;
        applyStoredSettings(rt);
    }

    // Sound before the first scene, so that sources playing on awake are heard. No device
    // is a warning and silence.
    std::unique_ptr<dusk::OpenALBackend> audio = dusk::makeOpenALBackend();
    if (audio) rt.context().setAudioBackend(audio.get());
    rt.addFrameHook(dusk::Runtime::Stage::EndFrame, [&audio] {
        if (audio) audio->update();
    });

    Bindings bindings = Bindings::defaults();
    bindings.loadOverrides(data / "bindings.json");
    dusk::UiPointer pointer;
    DeviceInput device(session.input, pointer, bindings);

    int width = 0, height = 0;
    SDL_GL_GetDrawableSize(sdl.window, &width, &height);
    dusk::Log::info("Window " + std::to_string(width) + "x" + std::to_string(height) + " on " +
                    renderer.device().describe());

    bool drawThisFrame = true, showFrameTime = o.frameTime;
    std::optional<dusk::Image8> shot;
    std::vector<double> frameMs, renderMs;
    double lastRenderMs = 0.0, smoothedMs = 0.0;

    rt.addFrameHook(dusk::Runtime::Stage::BeginFrame, [&] {
        session.screenWidth = width;
        session.screenHeight = height;
        device.beginFrame();
        pointer.dispatch(rt, width, height);
    });
    rt.addFrameHook(dusk::Runtime::Stage::Render, [&] {
        if (!drawThisFrame || width <= 0 || height <= 0) return;
        auto t0 = Clock::now();
        dusk::SceneView view = dusk::gatherScene(rt, width, height);
        dusk::DrawList2D ui;
        dusk::drawCanvas(dusk::layoutCanvas(rt, width, height), ui, session.focus.focused());
        if (showFrameTime) {
            float px = 16.0f * dusk::canvasScale(width, height);
            std::string line =
                format("%.1f ms  %.0f fps", smoothedMs, smoothedMs > 0 ? 1000.0 / smoothedMs : 0.0);
            glm::vec2 lo{8.0f, float(height) - px * 2.0f},
                hi{float(width) * 0.5f, float(height) - 6.0f};
            ui.rect(dusk::plainRect(lo - glm::vec2(4, 2), {lo.x + px * 9.0f, hi.y + 2},
                                    {0, 0, 0, 0.5f}));
            ui.text({lo, hi, line, px, dusk::TextAnchor::UpperLeft, {1.0f, 1.0f, 0.4f, 1.0f}});
        }
        renderer.render(view, ui, width, height);
        if (o.benchFrames) renderer.finish();
        if (!o.screenshot.empty()) shot = renderer.readFrame(width, height);
        lastRenderMs = msSince(t0);
    });

    std::string scene = o.scene.empty() ? "SplashScreen" : o.scene;
    if (int code = session.start(scene); code != 0) {
        result.exitCode = code;
        return result;
    }

    long limit = -1;
    if (!o.screenshot.empty())
        limit = std::max(
            1L, o.frames ? long(*o.frames) : std::lround((o.seconds ? *o.seconds : 1.0) / o.dt));
    else if (o.benchFrames)
        limit = *o.benchFrames;
    else if (o.frames)
        limit = *o.frames;
    else if (o.seconds)
        limit = std::max(1L, std::lround(*o.seconds / o.dt));

    bool quit = false, minimised = false, focused = true, pausedBeforeMinimise = false;
    const Uint64 freq = SDL_GetPerformanceFrequency();
    Uint64 last = SDL_GetPerformanceCounter();
    long frame = 0;
    while (!quit) {
        SDL_Event e;
        while (SDL_PollEvent(&e)) {
            if (e.type == SDL_QUIT) {
                quit = true;
            } else if (e.type == SDL_WINDOWEVENT) {
                switch (e.window.event) {
                    case SDL_WINDOWEVENT_SIZE_CHANGED:
                        SDL_GL_GetDrawableSize(sdl.window, &width, &height);
                        break;
                    case SDL_WINDOWEVENT_MINIMIZED:
                        if (!minimised) pausedBeforeMinimise = dusk::Audio::paused();
                        minimised = true;
                        dusk::Audio::setPaused(true);
                        break;
                    case SDL_WINDOWEVENT_RESTORED:
                    case SDL_WINDOWEVENT_SHOWN:
                    case SDL_WINDOWEVENT_EXPOSED:
                        if (minimised) dusk::Audio::setPaused(pausedBeforeMinimise);
                        minimised = false;
                        break;
                    case SDL_WINDOWEVENT_FOCUS_LOST:
                        focused = false;
                        device.releaseAll();
                        break;
                    case SDL_WINDOWEVENT_FOCUS_GAINED:
                        focused = true;
                        break;
                    default:
                        break;
                }
            } else if (e.type == SDL_KEYDOWN && e.key.keysym.sym == SDLK_F11 && !e.key.repeat) {
                bool full = SDL_GetWindowFlags(sdl.window) & SDL_WINDOW_FULLSCREEN_DESKTOP;
                SDL_SetWindowFullscreen(sdl.window, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
            } else if (e.type == SDL_KEYDOWN && e.key.keysym.sym == SDLK_F3 && !e.key.repeat) {
                showFrameTime = !showFrameTime;
            } else {
                device.handle(e, width, height);
            }
        }
        if (quit) break;
        // Some systems report a minimised window only as one of no pixels.
        if ((minimised || width <= 0 || height <= 0) && !fixedSteps) {
            SDL_WaitEventTimeout(nullptr, 100);
            last = SDL_GetPerformanceCounter();
            continue;
        }

        // The mouse turns the view in play and is free in menus, while paused and while a
        // finger or the mouse is on a control.
        bool capture =
            !fixedSteps && focused && rt.time().timeScale > 0.0f && !dusk::Audio::paused() &&
            (session.input.platform() == dusk::Platform::Desktop || o.platform.empty()) &&
            !pointer.busy() && rt.findObjectOfType<dusk::LookRotator>() != nullptr;
        if (capture != device.mouseCaptured()) {
            SDL_SetRelativeMouseMode(capture ? SDL_TRUE : SDL_FALSE);
            device.setMouseCaptured(capture);
        }

        Uint64 now = SDL_GetPerformanceCounter();
        float dt = fixedSteps ? o.dt : float(double(now - last) / double(freq));
        last = now;
        drawThisFrame = o.screenshot.empty() || frame == limit - 1;
        lastRenderMs = 0.0;
        gPhysicsFrameMs = 0.0;
        auto t0 = Clock::now();
        rt.frame(dt);
        double work = msSince(t0);  // the counter shows work, not the wait for vsync
        if (drawThisFrame) {
            auto s0 = Clock::now();
            SDL_GL_SwapWindow(sdl.window);
            if (o.benchFrames) lastRenderMs += msSince(s0);  // presenting is part of drawing
        }
        double total = msSince(t0);
        smoothedMs = smoothedMs == 0.0 ? work : smoothedMs * 0.9 + work * 0.1;
        if (o.benchFrames) {
            gPhysicsMs.push_back(gPhysicsFrameMs);
            frameMs.push_back(total);
            renderMs.push_back(lastRenderMs);
        }
        ++frame;
        if (limit > 0 && frame >= limit) break;
        if (session.quitRequested()) break;
    }

    if (!o.screenshot.empty()) {
        if (!shot) {
            std::cerr << "duskline: no frame was drawn for the screenshot\n";
            result.exitCode = 1;
            return result;
        }
        std::string why;
        if (!dusk::writePng(o.screenshot, *shot, why)) {
            std::cerr << "duskline: " << why << "\n";
            result.exitCode = 1;
            return result;
        }
        dusk::Log::info("Screenshot of " + scene + " written to " + o.screenshot.string() + " (" +
                        std::to_string(shot->width) + "x" + std::to_string(shot->height) + ")");
    }
    if (o.benchFrames && !frameMs.empty()) {
        std::vector<double> logic(frameMs.size());
        for (std::size_t i = 0; i < frameMs.size(); ++i)
            logic[i] = frameMs[i] - renderMs[i] - gPhysicsMs[i];
        double physics = benchPhysicsMedianMs();
        double m = median(frameMs);
        std::string line = format(
            "Bench: median frame %.2f ms (%.0f fps): logic %.3f ms, physics %.3f ms, "
            "rendering %.2f ms",
            m, m > 0 ? 1000.0 / m : 0.0, median(logic), physics, median(renderMs));
        line += format("; 95th percentile frame %.2f ms", percentile(frameMs, 0.95));
        line += "; " + std::to_string(frameMs.size()) + " frames of " + scene + " at " +
                std::to_string(width) + "x" + std::to_string(height) + " on " +
                renderer.device().describe();
        dusk::Log::info(line);
    }
    result.exitCode = 0;
    return result;
}

}  // namespace duskline
