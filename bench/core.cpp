// Frame cost of behaviours, sequences and lookups.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <glm/gtc/quaternion.hpp>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/runtime.h"

namespace {

class Spinner : public dusk::Behaviour {
    DUSK_BEHAVIOUR(Spinner)
  public:
    float angle = 0;
    void update() override { angle += context().time().deltaTime; }
};

class Waiter : public dusk::Behaviour {
    DUSK_BEHAVIOUR(Waiter)
  public:
    long resumed = 0;
    dusk::Sequence loop() {
        for (;;) {
            co_await dusk::nextFrame();
            ++resumed;
        }
    }
};

dusk::RuntimeConfig config() {
    dusk::RuntimeConfig c;
    c.sceneList = {"Bench"};
    return c;
}

// One frame of 1,000 active behaviours spread over a shallow tree; reported per behaviour.
void BM_FrameOf1000Behaviours(benchmark::State& state) {
    dusk::Log::setConsole(false);
    dusk::Runtime rt(config());
    rt.createEmptyScene("Bench");
    const int n = 1000;
    for (int g = 0; g < n / 10; ++g) {
        auto* group = rt.createObject("Group");
        for (int i = 0; i < 10; ++i) rt.createObject("Item", group)->addComponent<Spinner>();
    }
    rt.frame(1.0f / 60);
    for (auto _ : state) rt.frame(1.0f / 60);
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_FrameOf1000Behaviours);

// Resuming 10,000 sequences that each wait for the next frame; reported per sequence.
void BM_Resume10000Sequences(benchmark::State& state) {
    dusk::Log::setConsole(false);
    dusk::Runtime rt(config());
    rt.createEmptyScene("Bench");
    auto* w = rt.createObject("Waiters")->addComponent<Waiter>();
    const int n = 10000;
    for (int i = 0; i < n; ++i) w->startSequence(w->loop());
    rt.frame(1.0f / 60);
    for (auto _ : state) rt.frame(1.0f / 60);
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_Resume10000Sequences);

// 50 groups of 99 objects (4,950 plus the groups); every `tagEvery`-th object gets `tag`.
void buildForest(dusk::Runtime& rt, int tagEvery = 0, const char* tag = "") {
    for (int g = 0; g < 50; ++g) {
        auto* group = rt.createObject("Group");
        for (int i = 0; i < 99; ++i) {
            auto* o = rt.createObject("Item", group);
            if (tagEvery > 0 && (g * 99 + i) % tagEvery == tagEvery - 1) o->tag = tag;
        }
    }
}

// Finding the last tagged object among 5,000 (the worst case of a tree walk; the tag index
// makes it one hash lookup).
void BM_FindByTagAmong5000(benchmark::State& state) {
    dusk::Log::setConsole(false);
    dusk::Runtime rt(config());
    rt.createEmptyScene("Bench");
    buildForest(rt);
    rt.createObject("Target")->tag = "GameController";
    for (auto _ : state) benchmark::DoNotOptimize(rt.findWithTag("GameController"));
}
BENCHMARK(BM_FindByTagAmong5000);

// A battle's lookups: the first and all of 11 soldiers sharing a tag among 5,000 objects,
// some hidden; the index sorts the few candidates by tree order.
void BM_FindSoldiersAmong5000(benchmark::State& state) {
    dusk::Log::setConsole(false);
    dusk::Runtime rt(config());
    rt.createEmptyScene("Bench");
    buildForest(rt, 450, "Enemy1");
    const auto& groups = rt.activeScene()->roots();
    for (std::size_t g = 3; g < groups.size(); g += 10) groups[g]->setActive(false);
    const bool all = state.range(0) != 0;
    for (auto _ : state) {
        if (all)
            benchmark::DoNotOptimize(rt.findAllWithTag("Enemy1"));
        else
            benchmark::DoNotOptimize(rt.findWithTag("Enemy1"));
    }
}
BENCHMARK(BM_FindSoldiersAmong5000)->Arg(0)->Arg(1)->ArgName("all");

// World position of an object 8 levels deep: clean (nothing moved since the last read),
// and after its root moved (the whole chain is computed again).
void BM_WorldPositionDepth8(benchmark::State& state) {
    dusk::Log::setConsole(false);
    dusk::Runtime rt(config());
    rt.createEmptyScene("Bench");
    dusk::GameObject* root = rt.createObject("L0");
    dusk::GameObject* leaf = root;
    for (int i = 1; i < 8; ++i) {
        leaf = rt.createObject("L" + std::to_string(i), leaf);
        leaf->localPosition = glm::vec3(0.5f, 0.25f, 0.0f);
        leaf->localRotation = glm::angleAxis(0.1f * float(i), glm::vec3(0, 1, 0));
    }
    const bool moved = state.range(0) != 0;
    float x = 0.0f;
    for (auto _ : state) {
        if (moved) root->localPosition = glm::vec3(x += 0.001f, 0.0f, 0.0f);
        benchmark::DoNotOptimize(leaf->position());
    }
}
BENCHMARK(BM_WorldPositionDepth8)->Arg(0)->Arg(1)->ArgName("rootMoved");

class Marker : public dusk::Behaviour {
    DUSK_BEHAVIOUR(Marker)
};

// 5,000 objects, every fifth with a marker; each iteration an unrelated object blinks (a
// muzzle flash) and the markers are asked for in tree order. `walk` 1: the cost of walking
// the tree for them, what each change of activity cost before the live lists.
void BM_ObjectsOfTypeWhileAFlashBlinks(benchmark::State& state) {
    dusk::Log::setConsole(false);
    dusk::Runtime rt(config());
    rt.createEmptyScene("Bench");
    buildForest(rt);
    int i = 0;
    rt.forEachActiveObject([&](dusk::GameObject& o) {
        if (++i % 5 == 0) o.addComponent<Marker>();
        return true;
    });
    dusk::GameObject* flash = rt.createObject("Flash");
    const bool walk = state.range(0) != 0;
    std::vector<Marker*> walked;
    for (auto _ : state) {
        flash->setActive(!flash->activeSelf());
        if (walk) {
            walked.clear();
            rt.forEachActiveObject([&](dusk::GameObject& o) {
                for (auto& c : o.components())
                    if (auto* m = dynamic_cast<Marker*>(c.get())) walked.push_back(m);
                return true;
            });
            benchmark::DoNotOptimize(walked.data());
        } else {
            benchmark::DoNotOptimize(rt.objectsOfType<Marker>().data());
        }
    }
}
BENCHMARK(BM_ObjectsOfTypeWhileAFlashBlinks)->Arg(0)->Arg(1)->ArgName("walk");

// The team controller by name among 5,000 objects, as the removal of each body asks for it:
// `walk` 1 the tree walk of find(), 0 the named lookup that keeps what it found.
void BM_FindByNameAmong5000(benchmark::State& state) {
    dusk::Log::setConsole(false);
    dusk::Runtime rt(config());
    rt.createEmptyScene("Bench");
    buildForest(rt);
    rt.createObject("GameContoller");
    dusk::NamedLookup lookup("GameContoller");
    const bool walk = state.range(0) != 0;
    for (auto _ : state) {
        if (walk)
            benchmark::DoNotOptimize(rt.find("GameContoller"));
        else
            benchmark::DoNotOptimize(lookup.get(rt));
    }
}
BENCHMARK(BM_FindByNameAmong5000)->Arg(0)->Arg(1)->ArgName("walk");

}  // namespace
