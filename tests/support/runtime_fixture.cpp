// Shared test fixture for anything that needs a runtime.
#include "tests/support/runtime_fixture.h"

#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <thread>

#include "game/level/scenes.h"

namespace dusk::test {

// Gives each test its own runtime over a new temporary folder, along with helpers to run commands,
// kill a child process partway and edit a scene. SetUp fills in the folder paths before it calls
// config(), which copies them into the runtime's settings. TearDown destroys the runtime before it
// removes the folder under it.
std::filesystem::path makeTempDir(const std::string& prefix) {
    static std::atomic<int> counter{0};
    // The process id separates test programs running side by side, the counter separates calls
    // within one.
    auto dir = std::filesystem::temp_directory_path() /
               (prefix + "-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    // Process ids get reused, so an earlier run may have left a folder of this name.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

CommandResult runCommand(const std::string& command) {
    CommandResult r;
    FILE* p = ::popen((command + " 2>&1").c_str(), "r");
    if (!p) return r;
    char buf[4096];
    while (std::size_t n = std::fread(buf, 1, sizeof buf, p)) r.output.append(buf, n);
    // The output is read to its end first; a command blocked on a full pipe would never exit.
    const int status = ::pclose(p);
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

void killMidway(const std::function<void(int readyFd)>& work, std::mt19937& pick,
                unsigned maxMicros) {
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(ready[0]);
        work(ready[1]);
        ::_exit(0);
    }
    ::close(ready[1]);
    char signal = 0;
    // With the parent's write end closed, a child that dies early gives end of file, so this
    // returns 0 instead of waiting forever.
    ASSERT_EQ(::read(ready[0], &signal, 1), 1) << "the child failed before its first step";
    ::close(ready[0]);
    // `maxMicros` must be above zero; 1000 gives waits of 0 to 999 microseconds.
    std::this_thread::sleep_for(std::chrono::microseconds(pick() % maxMicros));
    ::kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // A child that finished before the kill still reports its normal exit here.
    ASSERT_TRUE(WIFSIGNALED(status)) << "the child stopped on its own, status " << status;
}

std::filesystem::path assetsWithSceneEdit(const std::filesystem::path& folder,
                                          const std::string& scene, const std::string& after,
                                          const std::string& insert) {
    namespace fs = std::filesystem;
    const fs::path shipped(DUSKLINE_ASSETS_DIR);
    // A real folder, not a link, so the edited scene is not written into the shipped assets.
    fs::create_directories(folder / "scenes");
    for (const auto& e : fs::directory_iterator(shipped))
        if (e.path().filename() != "scenes")
            fs::create_symlink(e.path(), folder / e.path().filename());
    const std::string file = scene + ".json";
    for (const auto& e : fs::directory_iterator(shipped / "scenes"))
        if (e.path().filename() != file)
            fs::create_symlink(e.path(), folder / "scenes" / e.path().filename());
    std::ifstream in(shipped / "scenes" / file);
    std::ostringstream text;
    text << in.rdbuf();
    std::string edited = text.str();
    const auto at = edited.find(after);
    EXPECT_NE(at, std::string::npos) << "\"" << after << "\" is not in " << file;
    // EXPECT does not end the function, so a failed search must be kept from the insert.
    if (at != std::string::npos) edited.insert(at + after.size(), insert);
    std::ofstream(folder / "scenes" / file) << edited;
    return folder;
}

std::vector<std::string> gameSceneList() {
    return duskline::buildSceneList();
}

RuntimeConfig RuntimeTest::config() {
    RuntimeConfig c;
    c.assetsDir = assetsDir;
    c.dataDir = dataDir;
    c.sceneList = gameSceneList();
    // A fixed seed lets runs repeat.
    c.seed = 7;
    return c;
}

void RuntimeTest::SetUp() {
    // Cleared before the runtime is made, so what its start logs stays readable.
    Log::clearLines();
    dataDir = makeTempDir();
#ifdef DUSKLINE_ASSETS_DIR
    assetsDir = DUSKLINE_ASSETS_DIR;
#endif
    rt = std::make_unique<Runtime>(config());
    scene = &rt->createEmptyScene("Test");
}

void RuntimeTest::TearDown() {
    rt.reset();
    std::error_code ec;
    // The error code form does not throw, so a failed removal does not fail the test.
    std::filesystem::remove_all(dataDir, ec);
}

}  // namespace dusk::test
