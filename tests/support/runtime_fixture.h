// A fresh runtime per test: temporary data folder, the project's assets, an empty scene.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/runtime.h"

namespace dusk::test {

std::filesystem::path makeTempDir(const std::string& prefix = "duskline-test");

// A fresh temporary folder for as long as this lives; removed with all it holds after.
class TempDir {
  public:
    explicit TempDir(const std::string& prefix = "duskline-test") : path_(makeTempDir(prefix)) {}
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path path_;
};

// What a shell command printed (its output and errors) and its exit code: -1 when it could
// not start or did not exit normally.
struct CommandResult {
    int exitCode = -1;
    std::string output;
};
CommandResult runCommand(const std::string& command);

// Runs `work(readyFd)` in a child process and kills it (SIGKILL) a random time of up to
// `maxMicros` after it writes its first byte to `readyFd` (its first step done). Fails the
// test when the child fails before that or stops on its own; call it in
// ASSERT_NO_FATAL_FAILURE.
void killMidway(const std::function<void(int readyFd)>& work, std::mt19937& pick,
                unsigned maxMicros);

// A copy of the shipped asset folder in `folder` (links to the shipped files) in which the
// scene file of `scene` has `insert` put just after the first `after` in its text: a scene
// changed for one test. The test fails when `after` is not there.
std::filesystem::path assetsWithSceneEdit(const std::filesystem::path& folder,
                                          const std::string& scene, const std::string& after,
                                          const std::string& insert);

// The seven scenes, in build order.
std::vector<std::string> gameSceneList();

class RuntimeTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;
    RuntimeConfig config();
    // Advances real time by `seconds` in steps of `step` (1/60 s by default).
    void advance(double seconds, float step = 1.0f / 60.0f) { rt->runFor(seconds, step); }
    void frames(int n, float step = 1.0f / 60.0f) { rt->runFrames(n, step); }

    std::filesystem::path dataDir;
    std::filesystem::path assetsDir;
    std::unique_ptr<Runtime> rt;
    Scene* scene = nullptr;
};

}  // namespace dusk::test
