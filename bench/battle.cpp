// Team battles, headless at the fixed step with the player standing at its spawn:
//  - NavMeshBuild: the navigation mesh and its cover spots from each scene's colliders
//    (goal: under 50 ms, else bake it into the assets);
//  - CrossMapPath: one path query from one base to the other (goal: under 50 us);
//  - Battle: nine soldiers and the player for 120 s of game time; the counters give the
//    speed against real time (goal: 200x on one core) and each part's share of a frame:
//    ai (decisions and shooting), nav (paths and crowd), physics_queries (the soldiers' rays
//    and capsule moves) and rest (the physics step, the other behaviours, the frame);
//  - Credibility: 20 seeded battles to 10 kills; both sides must score in each, the loser
//    average at least a third of the winner's kills, no soldier stand still for 10 s while
//    hunting a target out of sight, no hit with a wall before it.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "engine/ai/navigation.h"
#include "engine/ai/soldier.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "game/game.h"
#include "game/level/game_manager.h"
#include "game/modes/game_controller.h"
#include "game/progress/save_data.h"

namespace duskline {
namespace {

namespace fs = std::filesystem;

struct Battle {
    fs::path data;
    std::unique_ptr<dusk::Runtime> rt;
    GameController* controller = nullptr;

    Battle(const char* scene, std::uint64_t seed, int killTarget) {
        registerComponents();
        dusk::Log::setConsole(false);
        GameManager::ResetForTests();
        SaveData::ClearInstance();
        data = fs::temp_directory_path() /
               ("duskline-bench-battle-" + std::to_string(::getpid()) + "-" + std::to_string(seed));
        fs::create_directories(data);
        dusk::RuntimeConfig cfg;
        cfg.assetsDir = DUSKLINE_ASSETS_DIR;
        cfg.dataDir = data;
        cfg.sceneList = sceneList();
        cfg.seed = seed;
        rt = std::make_unique<dusk::Runtime>(cfg);
        GameManager::Instance().pvpCounter = killTarget;
        if (!rt->loadSceneNow(scene)) return;
        if (auto* holder = rt->findWithTag("GameController"))
            controller = holder->getComponent<GameController>();
    }
    ~Battle() {
        rt.reset();
        std::error_code ec;
        fs::remove_all(data, ec);
    }
    // Runs fixed frames until the battle is decided or `seconds` of game time pass.
    double run(double seconds) {
        const int frames = static_cast<int>(seconds * 60.0);
        int i = 0;
        for (; i < frames && controller && !controller->stopUpdate; ++i) rt->frame(1.0f / 60.0f);
        return i / 60.0;
    }
};

void NavMeshBuild(benchmark::State& state, const char* scene) {
    Battle b(scene, 1, 10);
    b.rt->runFrames(3);  // the story scene keeps only the played level's ground
    dusk::Navigation* nav = dusk::Navigation::active(b.rt->context());
    if (!nav || !nav->mesh()) {
        state.SkipWithError("no navigation mesh");
        return;
    }
    for (auto _ : state) {
        nav->rebuild();
        benchmark::DoNotOptimize(nav->mesh());
    }
    state.counters["polygons"] = nav->mesh()->polygonCount();
    state.counters["cover_spots"] = static_cast<double>(nav->cover().size());
}
BENCHMARK_CAPTURE(NavMeshBuild, BoxP5, "BoxP5")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(NavMeshBuild, NightP5, "NightP5")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(NavMeshBuild, NightSurvival, "NightSurvival")->Unit(benchmark::kMillisecond);

void CrossMapPath(benchmark::State& state) {
    Battle b("BoxP5", 1, 10);
    dusk::NavMesh* mesh = dusk::Navigation::active(b.rt->context())->mesh();
    // Corner to corner, past the middle line and round the lane walls.
    const glm::vec3 from{-28, 0, -38}, to{28, 0, 38};
    std::size_t corners = 0;
    for (auto _ : state) {
        auto path = mesh->findPath(from, to);
        corners = path.size();
        benchmark::DoNotOptimize(path.data());
    }
    state.counters["corners"] = static_cast<double>(corners);
    state.counters["length_m"] = mesh->pathLength(from, to);
}
BENCHMARK(CrossMapPath)->Unit(benchmark::kMicrosecond);

void BattleSpeed(benchmark::State& state) {
    double game = 0, wall = 0;
    dusk::AiTimings& t = dusk::Navigation::timings();
    dusk::AiTimings sum;
    std::uint64_t seed = 1;
    for (auto _ : state) {
        Battle b("BoxP5", seed++, 1000);  // no decision: two minutes of fighting
        t.clear();
        const auto start = std::chrono::steady_clock::now();
        game += b.run(120.0);
        const double w =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        wall += w;
        state.SetIterationTime(w);
        sum.thinkSeconds += t.thinkSeconds;
        sum.navSeconds += t.navSeconds;
        sum.physicsSeconds += t.physicsSeconds;
    }
    state.counters["x_real_time"] = game / wall;
    const double frames = game * 60.0;
    state.counters["frame_us"] = wall / frames * 1e6;
    const double nav = sum.navSeconds, phys = sum.physicsSeconds;
    const double ai = sum.thinkSeconds;
    state.counters["ai_us"] = ai / frames * 1e6;
    state.counters["nav_us"] = nav / frames * 1e6;
    state.counters["physics_queries_us"] = phys / frames * 1e6;
    state.counters["rest_us"] = (wall - ai - nav - phys) / frames * 1e6;
}
BENCHMARK(BattleSpeed)->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();

void Credibility(benchmark::State& state, const char* scene) {
    int battles = 0, bothScored = 0;
    double winnerKills = 0, loserKills = 0, worstStuck = 0, seconds = 0;
    std::int64_t blocked = 0, hits = 0;
    for (auto _ : state) {
        for (std::uint64_t seed = 1; seed <= 20; ++seed) {
            dusk::Soldier::stats().clear();
            Battle b(scene, seed, 10);
            if (!b.controller) continue;
            int enemy = 0, players = 0;
            const int frames = 600 * 60;
            for (int i = 0; i < frames && !b.controller->stopUpdate; ++i) {
                enemy = b.controller->EnemyKills;
                players = b.controller->Playerkills;
                b.rt->frame(1.0f / 60.0f);
            }
            // The deciding frame sets the winner's count back to 0: count it as the target.
            if (b.controller->stopUpdate) {
                if (GameManager::Instance().GameStatus == kStatusLost)
                    enemy = 10;
                else
                    players = 10;
            }
            seconds += b.rt->time().timeSinceLevelLoad;
            ++battles;
            bothScored += enemy > 0 && players > 0;
            winnerKills += std::max(enemy, players);
            loserKills += std::min(enemy, players);
            worstStuck = std::max(worstStuck, dusk::Soldier::stats().longestStuck);
            blocked += dusk::Soldier::stats().blockedHits;
            hits += dusk::Soldier::stats().hits;
        }
    }
    state.counters["battles"] = battles;
    state.counters["both_scored"] = bothScored;
    state.counters["loser_over_winner"] = winnerKills > 0 ? loserKills / winnerKills : 0;
    state.counters["longest_stuck_s"] = worstStuck;
    state.counters["hits"] = static_cast<double>(hits);
    state.counters["hits_through_walls"] = static_cast<double>(blocked);
    state.counters["mean_battle_s"] = battles ? seconds / battles : 0;
}
BENCHMARK_CAPTURE(Credibility, BoxP5, "BoxP5")->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK_CAPTURE(Credibility, NightP5, "NightP5")->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace
}  // namespace duskline
