// How scene loading grows with the scene: a file of N copies of one wall (a box mesh and a
// box collider each) loaded into a runtime with the game's components, and its first frame
// (the physics world's first pass over the new colliders), for N = 1k, 10k, 30k and 100k.
// "Stacked" puts every copy in the same place, as a copy-and-paste does; "Spread" lays
// them out in a grid. Time per object should stay flat as N grows (goal: 100k within 10 s).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "game/game.h"

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

fs::path folder() {
    static const fs::path dir = [] {
        fs::path d =
            fs::temp_directory_path() / ("bench_scene_scale_" + std::to_string(::getpid()));
        fs::create_directories(d / "scenes");
        fs::create_directories(d / "data");
        // The shipped meshes, textures and prefabs; scenes of its own.
        for (const auto& e : fs::directory_iterator(DUSKLINE_ASSETS_DIR))
            if (e.path().filename() != "scenes")
                fs::create_symlink(e.path(), d / e.path().filename());
        return d;
    }();
    return dir;
}

// Writes scenes/NAME.json with `count` walls once; returns NAME.
std::string sceneOf(long count, bool stacked) {
    const std::string name = std::string(stacked ? "Stacked" : "Spread") + std::to_string(count);
    const fs::path file = folder() / "scenes" / (name + ".json");
    if (fs::exists(file)) return name;
    Json walls = Json::array();
    for (long i = 0; i < count; ++i) {
        const double x = stacked ? 0.0 : double(i % 300) * 8.0;
        const double z = stacked ? 0.0 : double(i / 300) * 8.0;
        walls.push_back(
            {{"name", "Wall"},
             {"position", {x, 2, z}},
             {"scale", {6, 4, 1}},
             {"components",
              {{{"type", "MeshRenderer"},
                {"mesh", "box"},
                {"material", {{"color", {0.78, 0.78, 0.8, 1}}, {"texture", "concrete"}}}},
               {{"type", "BoxCollider"}}}}});
    }
    Json scene{{"objects", {{{"name", "Walls"}, {"children", walls}}}}};
    std::ofstream(file) << scene.dump();
    return name;
}

void BM_LoadWalls(benchmark::State& state, bool stacked) {
    duskline::registerComponents();
    dusk::Log::setConsole(false);
    const long count = state.range(0);
    const std::string name = sceneOf(count, stacked);
    dusk::RuntimeConfig config;
    config.assetsDir = folder();
    config.dataDir = folder() / "data";
    for (auto _ : state) {
        auto rt = std::make_unique<dusk::Runtime>(config);
        if (!rt->loadSceneNow(name)) {
            state.SkipWithError(
                ("the scene did not load: " + dusk::Log::lines().back().text).c_str());
            break;
        }
        rt->frame(1.0f / 60.0f);
        state.PauseTiming();
        rt.reset();
        state.ResumeTiming();
    }
    state.counters["objects"] = double(count);
    state.counters["us_per_object"] = benchmark::Counter(
        double(count), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert,
        benchmark::Counter::kIs1000);
}

}  // namespace

BENCHMARK_CAPTURE(BM_LoadWalls, Stacked, true)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(30000)
    ->Arg(100000)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LoadWalls, Spread, false)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(30000)
    ->Arg(100000)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
