// CPU cost of skinned figures per frame: ten stand-in soldiers (20 bones, about 3,000
// triangles each) walking, half of them aiming on the upper-body layer, their clips sampled
// and blended (the animator's step) and their skin matrices and posed bounds made (what the
// renderer does for each before it draws). Without a GL context: the GPU's part is
// bench_render's Figures case.
//   bench_skinning
#include <benchmark/benchmark.h>

#include "bench/skinned_figure.h"
#include "engine/animation/animation.h"
#include "engine/core/log.h"
#include "engine/render/render_components.h"

namespace {

void BM_SkinnedFigures(benchmark::State& state) {
    dusk::Log::setConsole(false);
    dusk::registerRenderComponents();
    dusk::registerAnimationComponents();
    dusk::RuntimeConfig config;
    config.sceneList = {"Bench"};
    dusk::Runtime rt(config);
    rt.createEmptyScene("Bench");
    auto mesh = benchfigure::mesh();
    auto walk = benchfigure::walk(), aim = benchfigure::aim();
    std::vector<dusk::SkinnedMeshRenderer*> figures;
    std::vector<dusk::SkeletalAnimator*> animators;
    const int count = int(state.range(0));
    for (int i = 0; i < count; ++i) {
        figures.push_back(
            benchfigure::build(rt, mesh, walk, aim, {float(i) * 2.0f, 0, 0}, i % 2 == 1));
        animators.push_back(figures.back()->object().getComponent<dusk::SkeletalAnimator>());
    }
    rt.runFrames(2);
    std::vector<glm::mat4> skin;
    glm::vec3 lo, hi;
    for (auto _ : state) {
        for (std::size_t i = 0; i < figures.size(); ++i) {
            animators[i]->advance(1.0f / 60.0f);
            figures[i]->skinMatrices(skin);
            figures[i]->animatedBounds(skin, lo, hi);
        }
        benchmark::DoNotOptimize(lo);
    }
    // The time of an iteration is one frame of all the figures.
    state.counters["figures"] = double(count);
}
BENCHMARK(BM_SkinnedFigures)->Arg(10)->Unit(benchmark::kMicrosecond);

}  // namespace
