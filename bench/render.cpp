// Frame cost of the GL renderer under Mesa's software rasteriser (SDL's offscreen driver,
// no display needed) on a scene built here: a night yard of 100 x 100 m with hundreds of
// props of a few materials, a moon and many lamps, seen at eye height at 1280 x 720. Each
// case is one whole frame, CPU side and the wait for the rasteriser (glFinish); the CPU
// column counts every thread of the process (the rasteriser's too), which a busy machine
// disturbs far less than the wall time.
//   bench_render --benchmark_filter=Yard     the yard, lamps and props as the argument says
//   bench_render --benchmark_filter=Figures  the yard with walking skinned figures in view
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <cmath>
#include <ctime>
#include <memory>

#include "bench/skinned_figure.h"
#include "engine/animation/animation.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/render/gl/renderer.h"
#include "engine/render/render_components.h"
#include "engine/render/scene_view.h"

namespace {

constexpr int kWidth = 1280, kHeight = 720;

struct Context {
    SDL_Window* window = nullptr;
    SDL_GLContext gl = nullptr;
    std::unique_ptr<dusk::GlRenderer> renderer;
    bool open() {
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
        window =
            SDL_CreateWindow("bench", 0, 0, kWidth, kHeight, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        if (!window || !(gl = SDL_GL_CreateContext(window))) return false;
        renderer = std::make_unique<dusk::GlRenderer>(dusk::gl::Api::Core33);
        std::string error;
        return renderer->init(error);
    }
    ~Context() {
        renderer.reset();
        if (gl) SDL_GL_DeleteContext(gl);
        if (window) SDL_DestroyWindow(window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
};

double threadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) * 1e-6;
}

dusk::RuntimeConfig config() {
    dusk::RuntimeConfig c;
    c.sceneList = {"Bench"};
    return c;
}

// The yard: `props` props on a jittered grid over the whole ground (most of them outside
// the view: behind, beside), `lamps` point lamps of 8 m over it, a moon, fog.
void buildYard(dusk::Runtime& rt, int props, int lamps) {
    using namespace dusk;
    rt.createEmptyScene("Bench");
    auto* cam = rt.createObject("Cam")->addComponent<Camera>();
    cam->object().localPosition = {0, 1.7f, -30};
    cam->object().localRotation = glm::quat(glm::radians(glm::vec3(8, 10, 0)));
    cam->farClip = 200;
    auto* settings = rt.createObject("Settings")->addComponent<RenderSettings>();
    settings->fog = true;
    settings->fogDensity = 0.02f;
    settings->ambientColor = {0.08f, 0.09f, 0.13f, 1};
    auto* moon = rt.createObject("Moon")->addComponent<Light>();
    moon->object().localRotation = glm::quat(glm::radians(glm::vec3(50, 30, 0)));
    moon->intensity = 0.35f;
    auto* ground = rt.createObject("Ground")->addComponent<MeshRenderer>();
    ground->mesh = AssetRef<Mesh>(builtinMesh("plane"));
    ground->object().localScale = {10, 1, 10};
    ground->material.color = {0.25f, 0.3f, 0.22f, 1};
    const char* shapes[] = {"box", "cylinder", "sphere", "box"};
    const glm::vec4 colours[] = {{0.6f, 0.5f, 0.4f, 1},
                                 {0.4f, 0.4f, 0.45f, 1},
                                 {0.5f, 0.2f, 0.2f, 1},
                                 {0.3f, 0.4f, 0.6f, 1}};
    const int side = std::max(1, int(std::ceil(std::sqrt(double(props)))));
    for (int i = 0; i < props; ++i) {
        auto* r = rt.createObject("Prop")->addComponent<MeshRenderer>();
        r->mesh = AssetRef<Mesh>(builtinMesh(shapes[i % 4]));
        r->material.color = colours[(i / 7) % 4];
        const float x =
            -45.0f + 90.0f * float(i % side) / float(side) + float((i * 37) % 11) * 0.2f;
        const float z =
            -45.0f + 90.0f * float(i / side) / float(side) + float((i * 53) % 13) * 0.2f;
        r->object().localPosition = {x, 0.6f, z};
        r->object().localScale = glm::vec3(1.2f);
    }
    for (int i = 0; i < lamps; ++i) {
        auto* l = rt.createObject("Lamp")->addComponent<Light>();
        l->type = LightType::Point;
        l->range = 8;
        l->intensity = 1.5f;
        l->color = {1.0f, 0.8f, 0.5f, 1};
        l->object().localPosition = {-45.0f + float((i * 29) % 90), 3.0f,
                                     -45.0f + float((i * 47) % 90)};
    }
}

void BM_Yard(benchmark::State& state) {
    dusk::Log::setConsole(false);
    dusk::registerRenderComponents();
    Context ctx;
    if (!ctx.open()) {
        state.SkipWithError("no offscreen OpenGL context");
        return;
    }
    dusk::Runtime rt(config());
    buildYard(rt, int(state.range(0)), int(state.range(1)));
    rt.runFrames(1);
    dusk::SceneView view;
    dusk::DrawList2D ui;
    double submitMs = 0.0;
    for (auto _ : state) {
        const double before = threadCpuMs();
        dusk::gatherScene(rt, kWidth, kHeight, view);
        ctx.renderer->render(view, ui, kWidth, kHeight);
        submitMs += threadCpuMs() - before;
        ctx.renderer->finish();
    }
    // The main thread's own part: gathering, culling, sorting, lights, GL calls.
    state.counters["submit_ms"] = submitMs / double(state.iterations());
    const auto& s = ctx.renderer->stats();
    state.counters["draws"] = s.meshes;
    state.counters["culled"] = s.culled;
    state.counters["lights/draw"] = s.meshes ? double(s.lightsPerDraw) / s.meshes : 0.0;
}
// Arguments: props, lamps.
BENCHMARK(BM_Yard)
    ->Args({0, 0})
    ->Args({400, 0})
    ->Args({400, 32})
    ->Args({1000, 32})
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->MinTime(2.0);

// The yard (400 props, 8 lamps) with `figures` stand-in soldiers walking across the view, 8 to
// 30 m from the camera, half of them aiming: what skinned figures add to a battle's frame,
// their animation included.
void BM_Figures(benchmark::State& state) {
    dusk::Log::setConsole(false);
    dusk::registerRenderComponents();
    dusk::registerAnimationComponents();
    Context ctx;
    if (!ctx.open()) {
        state.SkipWithError("no offscreen OpenGL context");
        return;
    }
    dusk::Runtime rt(config());
    buildYard(rt, 400, 8);
    auto mesh = benchfigure::mesh();
    auto walk = benchfigure::walk(), aim = benchfigure::aim();
    for (int i = 0; i < int(state.range(0)); ++i)
        benchfigure::build(rt, mesh, walk, aim,
                           {-6.0f + float(i % 5) * 3.0f, 0, -22.0f + float(i / 5) * 11.0f},
                           i % 2 == 1);
    rt.runFrames(2);
    dusk::SceneView view;
    dusk::DrawList2D ui;
    for (auto _ : state) {
        rt.runFrames(1);
        dusk::gatherScene(rt, kWidth, kHeight, view);
        ctx.renderer->render(view, ui, kWidth, kHeight);
        ctx.renderer->finish();
    }
    state.counters["skinned"] = ctx.renderer->stats().skinned;
    state.counters["draws"] = ctx.renderer->stats().meshes;
}
BENCHMARK(BM_Figures)
    ->Arg(0)
    ->Arg(10)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->MinTime(2.0);

}  // namespace
