// Frame cost of behaviours, sequences and lookups.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "engine/core/log.h"
#include "engine/core/runtime.h"

namespace {

class Spinner : public dusk::Behaviour {
    DUSK_BEHAVIOUR(Spinner)
  public:
    float angle = 0;
    void update() override { angle += dusk::Runtime::current().time().deltaTime; }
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

// Finding the last tagged object among 5,000 (the worst case of a tree-order search).
void BM_FindByTagAmong5000(benchmark::State& state) {
    dusk::Log::setConsole(false);
    dusk::Runtime rt(config());
    rt.createEmptyScene("Bench");
    for (int g = 0; g < 50; ++g) {
        auto* group = rt.createObject("Group");
        for (int i = 0; i < 99; ++i) rt.createObject("Item", group);
    }
    rt.createObject("Target")->tag = "GameController";
    for (auto _ : state) benchmark::DoNotOptimize(rt.findWithTag("GameController"));
}
BENCHMARK(BM_FindByTagAmong5000);

}  // namespace
