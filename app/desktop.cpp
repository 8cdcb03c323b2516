// The desktop run: a window from the platform layer, the game's session, and a loop that
// reads like the frame. The runtime's frame does the game; this file decides when to draw,
// when the mouse is captured, and writes the screenshot and the bench report.
#include "app/desktop.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <optional>

#include "app/alloc_count.h"
#include "app/controls.h"
#include "app/session.h"
#include "app/shader_warmer.h"
#include "engine/audio/audio.h"
#include "engine/audio_device/openal_backend.h"
#include "engine/core/log.h"
#include "engine/platform/device_input.h"
#include "engine/platform/event_pump.h"
#include "engine/platform/frame_clock.h"
#include "engine/platform/mouse_capture.h"
#include "engine/platform/open_url.h"
#include "engine/platform/window.h"
#include "engine/render/gl/renderer.h"
#include "engine/render/scene_view.h"
#include "engine/services/file_url.h"
#include "engine/ui_draw/canvas.h"
#include "engine/ui_draw/pointer.h"
#include "engine/ui_draw/profile_overlay.h"
#include "game/frontend/settings_screen.h"
#include "game/frontend/splash_screen.h"

namespace duskline {

namespace {

// Frames a run lasts: a screenshot after --seconds (or --frames) of fixed steps, a bench of
// --bench-frames, otherwise until closed unless --frames or --seconds say so; -1: no limit.
long frameLimit(const Options& o) {
    if (!o.screenshot.empty())
        return std::max(
            1L, o.frames ? long(*o.frames) : std::lround((o.seconds ? *o.seconds : 1.0) / o.dt));
    if (o.benchFrames) return *o.benchFrames + kBenchWarmupFrames;
    if (o.frames) return *o.frames;
    if (o.seconds) return std::max(1L, std::lround(*o.seconds / o.dt));
    return -1;
}

// The settings screen's full-screen switch and render scale.
struct WindowFullScreen final : dusk::WindowControl {
    WindowFullScreen(dusk::Window& w, dusk::GlRenderer& r) : window(w), renderer(r) {}
    void setFullScreen(bool on) override {
        SDL_SetWindowFullscreen(window.sdl(), on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    }
    void setRenderScale(float scale) override { renderer.setRenderScale(scale); }
    dusk::Window& window;
    dusk::GlRenderer& renderer;
};

// One desktop run from the open window to the report; runDesktop below is its outline.
class DesktopRun {
  public:
    DesktopRun(const Options& o, const std::filesystem::path& data, dusk::Window& window,
               dusk::GlRenderer& renderer, Session& session)
        : o_(o),
          fixedSteps_(!o.screenshot.empty() || o.benchFrames.has_value()),
          window_(window),
          renderer_(renderer),
          session_(session),
          rt_(session.rt),
          device_(session.input, session.pointer, controlsFor(data)),
          pump_(window, {[this](const SDL_Event& e) { onInput(e); },
                         [this](bool minimised) { onMinimised(minimised); },
                         [this] { device_.releaseAll(); }}),
          warmer_(window, renderer.device().api()),
          showProfile_(o.frameTime),
          profiler_(o.benchFrames ? std::size_t(*o.benchFrames) : 240),
          limit_(frameLimit(o)) {
        // The settings screen rebinds keys and pad buttons through the device layer.
        device_.setBindingsFile(data / "bindings.json", defaultControls());
        session_.input.setBindingEditor(&device_);
        // The window's run always keeps a profile (F3 shows it); a scope costs next to nothing.
        setUpBenchProfile(o, profiler_);
        dusk::FrameProfiler::setActive(&profiler_);
        // Room for a busy interface and scene up front (see render()).
        layout_.elements.reserve(512);
        ui_.items.reserve(1024);
        view_.meshes.reserve(2048);
        view_.lights.reserve(128);
        startAudio();
        // Begin-frame: pointer events against this frame's layout; render: scene and canvas.
        // The script's fingers and gamepad go through the devices' own path.
        session_.dispatchPointer = false;
        session_.scriptHandlers.pad = [](std::string_view control, float value) {
            if (!dusk::pushGamepadEvent(control, value))
                dusk::Log::warning("Input script: no gamepad control \"" + std::string(control) +
                                   "\"");
        };
        session_.scriptHandlers.finger = [this](const dusk::ScriptEvent& e) {
            dusk::pushFingerEvent(e, window_.width(), window_.height());
        };
        rt_.addFrameHook(dusk::Runtime::Stage::BeginFrame, [this] {
            session_.screenWidth = window_.width();
            session_.screenHeight = window_.height();
            device_.beginFrame();
            session_.pointer.dispatch(rt_, window_.width(), window_.height());
        });
        rt_.addFrameHook(dusk::Runtime::Stage::Render, [this] { render(); });
        dusk::Log::info("Window " + std::to_string(window_.width()) + "x" +
                        std::to_string(window_.height()) + " on " + renderer_.device().describe());
    }

    ~DesktopRun() { session_.input.setBindingEditor(nullptr); }

    // Runs frames until the window closes, the game quits or the frame limit is reached.
    void run() {
        for (;;) {
            profiler_.beginFrame();
            bool open;
            {
                dusk::ProfileScope input(dusk::ProfileSection::Input);
                open = pump_.poll();
            }
            if (!open) break;
            if (pump_.hidden() && !fixedSteps_) {
                profiler_.endFrame(false);
                pump_.idle(100);
                clock_.reset();
                continue;
            }
            applyMouseCapture();
            frame(fixedSteps_ ? o_.dt : clock_.lap());
            const bool measured = !o_.benchFrames || frames_ > kBenchWarmupFrames;
            profiler_.endFrame(measured);
            if (o_.benchFrames && frames_ == kBenchWarmupFrames && o_.allocationSites)
                alloc::recordSites(true);
            if (limit_ > 0 && frames_ >= limit_) break;
            if (session_.quitRequested() || session_.autoplayFinished()) {
                drawLastFrame();
                break;
            }
        }
        alloc::recordSites(false);
    }

    // The screenshot and the bench line; the exit code.
    int finish(const std::string& scene) {
        if (!o_.screenshot.empty()) {
            if (!shot_) {
                std::cerr << "duskline: no frame was drawn for the screenshot\n";
                return 1;
            }
            std::string why;
            if (!dusk::writePng(o_.screenshot, *shot_, why)) {
                std::cerr << "duskline: " << why << "\n";
                return 1;
            }
            // The scene on screen at the end: the run may have moved on from its first.
            const dusk::Scene* shown = rt_.activeScene();
            dusk::Log::info("Screenshot of " + (shown ? shown->name() : scene) + " written to " +
                            o_.screenshot.string() + " (" + std::to_string(shot_->width) + "x" +
                            std::to_string(shot_->height) + ")");
        }
        if (o_.benchFrames && profiler_.frames() > 0)
            printBenchReport(o_, profiler_,
                             scene + " at " + std::to_string(window_.width()) + "x" +
                                 std::to_string(window_.height()) + " on " +
                                 renderer_.device().describe());
        if (o_.benchFrames) {
            const dusk::RenderStats& r = renderer_.stats();
            char buf[160];
            std::snprintf(buf, sizeof buf,
                          "Bench: last frame drew %d meshes (%d outside the view), %.1f lights "
                          "per mesh, %d particles, %d UI batches",
                          r.meshes, r.culled, r.meshes ? double(r.lightsPerDraw) / r.meshes : 0.0,
                          r.particles, r.uiBatches);
            dusk::Log::info(buf);
        }
        return session_.finishAutoplay(o_);
    }

  private:
    static dusk::Bindings controlsFor(const std::filesystem::path& data) {
        dusk::Bindings b = defaultControls();
        b.loadOverrides(data / "bindings.json");
        return b;
    }

    // Sound before the first scene, so that sources playing on awake are heard. No device
    // is a warning and silence.
    void startAudio() {
        audio_ = dusk::makeOpenALBackend();
        if (audio_) audio_->install(rt_.context());
        rt_.addFrameHook(dusk::Runtime::Stage::EndFrame, [this] {
            if (audio_) audio_->update();
        });
    }

    void onInput(const SDL_Event& e) {
        if (e.type == SDL_KEYDOWN && e.key.keysym.sym == SDLK_F3 && !e.key.repeat)
            showProfile_ = !showProfile_;
        else
            device_.handle(e, window_.width(), window_.height());
    }

    // A minimised window is silent; coming back restores the pause the game had before.
    void onMinimised(bool minimised) {
        if (minimised) {
            pausedBeforeMinimise_ = dusk::Audio(rt_.context()).paused();
            dusk::Audio(rt_.context()).setPaused(true);
        } else {
            dusk::Audio(rt_.context()).setPaused(pausedBeforeMinimise_);
        }
    }

    void applyMouseCapture() {
        dusk::MouseCaptureState state =
            dusk::mouseCaptureState(rt_, session_.input, session_.pointer, pump_.focused());
        // A window that stands in for a phone still has a mouse to turn the view with.
        state.desktop = state.desktop || o_.platform.empty();
        bool capture = !fixedSteps_ && dusk::mouseCaptureWanted(state);
        if (capture == device_.mouseCaptured()) return;
        window_.setMouseCaptured(capture);
        device_.setMouseCaptured(capture);
        dusk::Log::info(capture ? "Mouse: captured for play" : "Mouse: free");
    }

    void frame(float dt) {
        drawThisFrame_ = o_.screenshot.empty() || frames_ == limit_ - 1;
        rt_.frame(dt);
        if (drawThisFrame_) {
            // With vsync this is also the wait for the display, not only for the GPU.
            dusk::ProfileScope wait(dusk::ProfileSection::GpuWait);
            window_.swap();
            if (!firstPresented_) {
                firstPresented_ = true;
                dusk::Log::info("Start-up: first frame presented " + startupTime());
            }
            if (warmDue_) startWarmUp();
            warmer_.poll();
        }
        ++frames_;
    }

    // A screenshot run draws only its last frame; one that ends before it (the game quit,
    // the autoplayer is done) draws the frame it ended on instead.
    void drawLastFrame() {
        if (o_.screenshot.empty() || shot_) return;
        drawThisFrame_ = true;
        render();
        window_.swap();
    }

    // The lists are members: kept from frame to frame, a steady frame allocates nothing.
    void render() {
        const int width = window_.width(), height = window_.height();
        if (!drawThisFrame_ || width <= 0 || height <= 0) return;
        // A scene just switched in: its programs are built before its first frame is drawn,
        // so that play builds none.
        if (const dusk::Scene* shown = rt_.activeScene(); shown != preparedScene_) {
            preparedScene_ = shown;
            renderer_.prepareFor(rt_);
            // A person's open-ended run: measured and scripted runs keep their figures.
            warmDue_ = !fixedSteps_ && limit_ < 0;
        }
        // The canvas first: it puts the cameras that follow a canvas rectangle in place.
        dusk::layoutCanvas(rt_, width, height, layout_);
        dusk::gatherScene(rt_, width, height, view_);
        ui_.clear();
        dusk::drawCanvas(layout_, ui_, session_.focus.focused());
        if (showProfile_) {
            overlay_.update(profiler_, rt_.time().unscaledTime);
            overlay_.draw(ui_, width, height);
        }
        renderer_.render(view_, ui_, width, height);
        // Measuring waits for the picture here, so the wait counts as the GPU's, not as the
        // next frame's.
        if (o_.benchFrames) renderer_.finish();
        if (!o_.screenshot.empty()) shot_ = renderer_.readFrame(width, height);
    }

    // Once the scene's first frame is shown: what it did not draw yet is compiled beside it.
    void startWarmUp() {
        warmDue_ = false;
        bool offscreen = renderer_.renderScale() < 1.0f;
        for (const dusk::ViewCamera& c : view_.cameras)
            offscreen = offscreen || c.camera->stillPicture || c.camera->redrawRate > 0.0f;
        warmer_.start(renderer_.preparedVariants(), offscreen);
    }

    const Options& o_;
    const bool fixedSteps_;
    dusk::Window& window_;
    dusk::GlRenderer& renderer_;
    Session& session_;
    dusk::Runtime& rt_;
    dusk::DeviceInput device_;
    dusk::EventPump pump_;
    std::unique_ptr<dusk::OpenALBackend> audio_;
    ShaderWarmer warmer_;
    dusk::FrameClock clock_;
    bool showProfile_;
    dusk::FrameProfiler profiler_;
    dusk::ProfileOverlay overlay_;
    dusk::SceneView view_;
    dusk::CanvasLayout layout_;
    dusk::DrawList2D ui_;
    std::optional<dusk::Image8> shot_;
    bool drawThisFrame_ = true;
    const dusk::Scene* preparedScene_ = nullptr;
    bool warmDue_ = false;
    bool firstPresented_ = false;
    bool pausedBeforeMinimise_ = false;
    const long limit_;
    long frames_ = 0;
};

}  // namespace

DesktopResult runDesktop(const Options& o, const std::filesystem::path& assets,
                         const std::filesystem::path& data) {
    DesktopResult result;
    result.exitCode = 2;
    // Screenshots and measuring draw in a plain window as fast as they can.
    const bool fixedSteps = !o.screenshot.empty() || o.benchFrames.has_value();
    dusk::Window::Opened opened = dusk::Window::open(
        {"Duskline", o.width, o.height, o.fullscreen && !fixedSteps, o.gles, !fixedSteps});
    if (opened.failure == dusk::Window::Failure::NoDisplay) {
        result.noDisplay = true;
        result.why = opened.message;
        return result;
    }
    if (!opened.window) {
        std::cerr << "duskline: " << opened.message << "\n";
        return result;
    }
    dusk::Window& window = *opened.window;

    dusk::GlRenderer renderer(o.gles ? dusk::gl::Api::Es30 : dusk::gl::Api::Core33);
    if (o.pixelLights) renderer.setPixelLamps(*o.pixelLights);
    // A screenshot draws one frame: its still pictures (the minimap) must be whole in it.
    renderer.setStillPicturesWhole(!o.screenshot.empty());
    if (std::string error; !renderer.init(error)) {
        std::cerr << "duskline: the renderer can not start on this " << window.apiName()
                  << " context: " << error << "\n";
        return result;
    }
    std::optional<dusk::InputScript> script;
    if (!loadScript(o, script)) return result;
    Session session(o, assets, data, std::move(script));
    // A phone game: in the window Escape is the phone's back key unless told otherwise.
    // But it has a mouse and keys: unless told it is a phone, the touch layer waits for a
    // finger.
    if (o.platform.empty()) {
        session.input.setPlatform(dusk::Platform::Phone);
        session.input.setTouchLayerShown(false);
    }
    WindowFullScreen fullScreen(window, renderer);
    // The browser gets the one page that ships with the game and nothing else: no address
    // from a scene or a store link ever reaches the system.
    session.services->links.setForward(
        [](const std::string& url) {
            std::string why;
            if (dusk::openUrlInSystem(url, why))
                dusk::Log::info("Link opened in the system's browser: " + url);
            else
                dusk::Log::warning("The system could not open " + url + ": " + why);
        },
        {dusk::fileUrl(assets / kPrivacyPolicyFile)});
    if (!fixedSteps) {
        session.serviceSet.window = &fullScreen;
        applyStoredSettings(session.rt);
    }
    // After the settings': a measurement names the scale it is made at.
    if (o.renderScale) renderer.setRenderScale(float(*o.renderScale) / 100.0f);
    if (!o.autoplay.empty()) session.startAutoplay(o);  // the game plays itself: a demo
    DesktopRun run(o, data, window, renderer, session);

    std::string scene = o.scene.empty() ? "SplashScreen" : o.scene;
    if (int code = session.start(scene); code != 0) {
        result.exitCode = code;
        return result;
    }
    run.run();
    result.exitCode = run.finish(scene);
    return result;
}

}  // namespace duskline
