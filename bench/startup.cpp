// Start-up cost, each case one whole process from fork to exit: `duskline --help`, the same
// from the window program, a headless run of one frame of the story scene, and a bare C++
// program as the yardstick (the loader and the C++ library alone). The headless runs get a
// fresh data folder each time, as a first start would.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

namespace {

int runQuietly(std::vector<std::string> args) {
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t io;
    posix_spawn_file_actions_init(&io);
    posix_spawn_file_actions_addopen(&io, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&io, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    int status = -1;
    if (posix_spawn(&pid, argv[0], &io, nullptr, argv.data(), environ) == 0)
        waitpid(pid, &status, 0);
    posix_spawn_file_actions_destroy(&io);
    return status;
}

void BM_Bare(benchmark::State& state) {
    for (auto _ : state) runQuietly({DUSKLINE_BARE});
}
BENCHMARK(BM_Bare)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Help(benchmark::State& state) {
    for (auto _ : state) runQuietly({DUSKLINE_BINARY, "--help"});
}
BENCHMARK(BM_Help)->Unit(benchmark::kMillisecond)->UseRealTime();

#ifdef DUSKLINE_WINDOW_BINARY
void BM_HelpOfTheWindowProgram(benchmark::State& state) {
    for (auto _ : state) runQuietly({DUSKLINE_WINDOW_BINARY, "--help"});
}
BENCHMARK(BM_HelpOfTheWindowProgram)->Unit(benchmark::kMillisecond)->UseRealTime();
#endif

void BM_OneHeadlessFrame(benchmark::State& state) {
    const auto data = std::filesystem::temp_directory_path() / "duskline-bench-startup";
    for (auto _ : state) {
        state.PauseTiming();
        std::filesystem::remove_all(data);
        state.ResumeTiming();
        runQuietly({DUSKLINE_BINARY, "--headless", "--scene", "NightSurvival", "--frames", "1",
                    "--data-dir", data.string()});
    }
    std::filesystem::remove_all(data);
}
BENCHMARK(BM_OneHeadlessFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
