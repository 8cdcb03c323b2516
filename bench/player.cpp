// The player's cost per frame: the rig (controller, look, the gun in hand, the mover and
// its HUD) walking back and forth while firing at a target, against the same frame of the
// same yard without the rig. Also counts heap allocations per frame while it does that;
// the goal is none (tracers, marks and cases come from pools made at the start).
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <new>

#include "engine/audio/audio.h"
#include "engine/core/context.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/core/scene_file.h"
#include "engine/input/input.h"
#include "engine/physics/physics.h"
#include "game/game.h"
#include "game/level/game_manager.h"
#include "game/player/generic_shooter.h"
#include "game/player/playercontroller.h"

// Counting replacements of the global allocation functions; gcc takes the free() in the
// replaced delete for a mismatch when it inlines them.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif

namespace {
std::atomic<long> gAllocations{0};
}

void* operator new(std::size_t n) {
    gAllocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}

namespace {

using namespace dusk;

// Takes "Damage1" like a soldier's hit box, and never dies.
class Target : public Behaviour {
    DUSK_BEHAVIOUR(Target)
  public:
    int hits = 0;
    void Damage1(float) { ++hits; }
    void declareMessages(MessageTable& t) override { t.on("Damage1", &Target::Damage1); }
};

struct Yard {
    explicit Yard(bool withRig) {
        duskline::registerComponents();
        Log::setConsole(false);
        // As the game runs: the history of sounds played is for tests.
        Audio::setKeepingPlays(false);
        data = std::filesystem::temp_directory_path() / "duskline-bench-player";
        std::filesystem::create_directories(data);
        RuntimeConfig c;
        c.assetsDir = DUSKLINE_ASSETS_DIR;
        c.dataDir = data;
        c.sceneList = duskline::sceneList();
        rt = std::make_unique<Runtime>(c);
        rt->context().setInput(&input);
        rt->addFrameHook(Runtime::Stage::BeginFrame, [this] { input.beginFrame(); });
        rt->addFrameHook(Runtime::Stage::EndFrame, [this] { input.endFrame(); });
        Scene& s = rt->createEmptyScene("PlayerYard");
        GameObject* floor = rt->createObject("Floor");
        floor->setPosition({0, -0.5f, 0});
        floor->addComponent<BoxCollider>()->setSize({400, 1, 400});
        GameObject* wall = rt->createObject("Target");
        wall->setPosition({0, 1.5f, 60});
        wall->addComponent<BoxCollider>()->setSize({40, 3, 1});
        wall->addComponent<Target>();
        if (withRig) rig = instantiatePrefab(s, "PlayerRig", nullptr, rt->assets());
        rt->runFrames(60);  // settled and drawn
        if (!rig) return;
        auto* gun = rig->find("Player/MainCamera/WeaponRoot/arms@smg")
                        ->getComponent<duskline::genericShooter>();
        // The smg in hand, with rounds for the whole run.
        duskline::GameManager::Instance().Gun1 = 3;
        gun->ammo = 1 << 24;
        input.setAxis("Vertical", 1.0f);
        input.press("Fire1");
    }
    ~Yard() {
        rt.reset();
        std::error_code ec;
        std::filesystem::remove_all(data, ec);
    }
    void frame() {
        // Back and forth along the yard, so the walk never ends at a wall.
        if (++frames % 240 == 0) input.setAxis("Vertical", (frames / 240) % 2 ? -1.0f : 1.0f);
        rt->frame(1.0f / 60.0f);
    }

    std::filesystem::path data;
    Input input;
    std::unique_ptr<Runtime> rt;
    GameObject* rig = nullptr;
    long frames = 0;
};

// hurt: the player is also shot every frame (health topped up so it never dies), as in a
// battle: the "Damage" message with its recoil, hurt sound and health.
void run(benchmark::State& state, bool withRig, bool hurt = false) {
    Yard yard(withRig);
    GameObject* player = yard.rig ? yard.rig->child(0) : nullptr;
    auto frame = [&] {
        if (hurt && player) {
            sendMessage(player, "Damage", 0.5f);
            if (yard.frames % 60 == 0)
                player->getComponent<duskline::playercontroller>()->hitpoints = 100;
        }
        yard.frame();
    };
    for (int i = 0; i < 120; ++i) frame();  // past the draw, the pools warm
    const long before = gAllocations.load();
    long n = 0;
    for (auto _ : state) {
        frame();
        ++n;
    }
    state.counters["allocs_per_frame"] = double(gAllocations.load() - before) / double(n ? n : 1);
    if (withRig) {
        auto* gun = yard.rig->find("Player/MainCamera/WeaponRoot/arms@smg")
                        ->getComponent<duskline::genericShooter>();
        state.counters["shots_per_frame"] = double(gun->shotsFired) / double(yard.frames);
    }
}

void BM_YardFrameWithoutPlayer(benchmark::State& state) {
    run(state, false);
}
BENCHMARK(BM_YardFrameWithoutPlayer)->Unit(benchmark::kMicrosecond);

void BM_YardFramePlayerWalkingAndFiring(benchmark::State& state) {
    run(state, true);
}
BENCHMARK(BM_YardFramePlayerWalkingAndFiring)->Unit(benchmark::kMicrosecond);

void BM_YardFramePlayerFiringWhileShot(benchmark::State& state) {
    run(state, true, true);
}
BENCHMARK(BM_YardFramePlayerFiringWhileShot)->Unit(benchmark::kMicrosecond);

}  // namespace
