// The window as a person or CI meets it, through the program itself under Xvfb (Mesa's
// software OpenGL): screenshots of every scene file with OpenGL and OpenGL ES, text from
// the UI font, the answer when there is no display, and the benchmark mode. Skipped when
// xvfb-run is not installed.
#include <gtest/gtest.h>

#include <fstream>
#include <iostream>
#include <regex>
#include <set>

#include "engine/render/gl/image_io.h"
#include "tests/support/runtime_fixture.h"

namespace {

using Outcome = dusk::test::CommandResult;

Outcome run(const std::string& command) {
    return dusk::test::runCommand(command);
}

bool haveXvfb() {
    return run("command -v xvfb-run").exitCode == 0;
}

std::string quoted(const std::filesystem::path& p) {
    return "'" + p.string() + "'";
}

// A small scene with something of everything, in a copy of the asset folder of its own.
const char* kTestScene = R"({"objects": [
  {"name": "Sun", "rotation": [50, 30, 0], "components": [{"type": "Light", "intensity": 0.9}]},
  {"name": "Cam", "tag": "MainCamera", "position": [0, 2, -6], "rotation": [10, 0, 0],
   "components": [{"type": "Camera", "backgroundColor": [0.1, 0.15, 0.3, 1]}]},
  {"name": "Ground", "components": [{"type": "MeshRenderer", "mesh": "plane",
                                     "material": {"color": [0.3, 0.5, 0.3, 1]}}]},
  {"name": "Box", "position": [-2, 0.5, 0], "components": [{"type": "MeshRenderer", "mesh": "box",
                                     "material": {"color": [0.9, 0.2, 0.2, 1]}}]},
  {"name": "Canvas", "components": [{"type": "RectLayout", "sizeDelta": [1280, 720]}], "children": [
    {"name": "Title", "components": [
      {"type": "RectLayout", "anchorMin": [0.5, 0.9], "anchorMax": [0.5, 0.9], "sizeDelta": [600, 60]},
      {"type": "Text", "text": "Duskline", "fontSize": 48, "alignment": "MiddleCenter",
       "color": [1, 1, 0, 1]}]}]}
]})";

class WindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!haveXvfb()) GTEST_SKIP() << "xvfb-run is not installed";
        dir = dusk::test::makeTempDir("duskline-window");
        std::filesystem::create_directories(dir / "assets" / "scenes");
        std::ofstream(dir / "assets" / "scenes" / "BoxP5.json") << kTestScene;
    }
    void TearDown() override {
        std::error_code ec;
        if (!dir.empty()) std::filesystem::remove_all(dir, ec);
    }
    Outcome duskline(const std::string& args, const std::string& env = "") {
        return run(env + " xvfb-run -a -s '-screen 0 1280x720x24' " DUSKLINE_BINARY " --data-dir " +
                   quoted(dir / "data") + " " + args);
    }
    dusk::Image8 shoot(const std::string& args, const std::string& file,
                       const std::string& env = "") {
        auto png = dir / file;
        Outcome r = duskline(args + " --seconds 0.5 --screenshot " + quoted(png), env);
        EXPECT_EQ(r.exitCode, 0) << r.output;
        dusk::Image8 img;
        std::string error;
        EXPECT_TRUE(dusk::loadImage(png, img, error)) << error << "\n" << r.output;
        return img;
    }

    std::filesystem::path dir;
};

std::size_t colours(const dusk::Image8& img) {
    std::set<std::uint32_t> seen;
    for (std::size_t i = 0; i + 3 < img.rgba.size() && seen.size() < 1000; i += 4 * 7)
        seen.insert(img.rgba[i] | img.rgba[i + 1] << 8 | img.rgba[i + 2] << 16);
    return seen.size();
}

// Pixels of strong yellow (the test scene's title) in the top fifth of the picture.
int yellowNearTheTop(const dusk::Image8& img) {
    int n = 0;
    for (int y = img.height * 4 / 5; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x) {
            const std::uint8_t* p = &img.rgba[(std::size_t(y) * img.width + x) * 4];
            if (p[0] > 200 && p[1] > 200 && p[2] < 80) ++n;
        }
    return n;
}

TEST_F(WindowTest, ScreenshotsShowTheSceneAndItsTextWithBothApis) {
    for (const char* api : {"", "--gles"}) {
        SCOPED_TRACE(*api ? api : "OpenGL 3.3 core");
        auto img =
            shoot(std::string(api) + " --assets " + quoted(dir / "assets") + " --scene BoxP5",
                  std::string("box") + api + ".png");
        ASSERT_EQ(img.width, 1280);
        ASSERT_EQ(img.height, 720);
        EXPECT_GT(colours(img), 20u);
        EXPECT_GT(yellowNearTheTop(img), 200);
        // The red box sits left of the middle, on the green ground.
        const std::uint8_t* box = &img.rgba[(std::size_t(300) * 1280 + 420) * 4];
        EXPECT_GT(box[0], 120);
        EXPECT_LT(box[1], 90);
    }
}

TEST_F(WindowTest, EverySceneFileGetsAScreenshotWithItsText) {
    std::filesystem::path scenes = std::filesystem::path(DUSKLINE_ASSETS_DIR) / "scenes";
    int shot = 0;
    for (auto& name : dusk::test::gameSceneList()) {
        auto file = scenes / (name + ".json");
        if (!std::filesystem::exists(file)) continue;
        SCOPED_TRACE(name);
        std::ifstream in(file);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        bool hasText = std::regex_search(text, std::regex(R"("text"\s*:\s*"[^"]+")"));
        auto img = shoot("--scene " + name, name + ".png");
        EXPECT_GT(colours(img), 1u) << "one flat colour";
        if (hasText) {
            // In another font the same frame differs only where its text is drawn.
            auto other = shoot("--scene " + name, name + "-mono.png",
                               "DUSKLINE_FONT=/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf");
            EXPECT_TRUE(img.rgba != other.rgba) << "no text to be seen";
        }
        ++shot;
    }
    EXPECT_GT(shot, 0) << "no scene files in " << scenes;
}

// A missing or damaged font named by DUSKLINE_FONT is one clear error; the packaged font
// draws the text, the same as with no font named.
TEST_F(WindowTest, AMissingOrDamagedFontIsOneClearErrorAndThePackagedOneStandsIn) {
    std::ofstream(dir / "damaged.ttf") << std::string(78, '\x01');
    auto plain = shoot("--assets " + quoted(dir / "assets") + " --scene BoxP5", "plain.png");
    for (const char* name : {"missing.ttf", "damaged.ttf"}) {
        SCOPED_TRACE(name);
        auto font = dir / name;
        Outcome r = duskline("--assets " + quoted(dir / "assets") +
                                 " --scene BoxP5 --seconds 1 --screenshot " + quoted(dir / "x.png"),
                             "DUSKLINE_FONT=" + font.string());
        EXPECT_EQ(r.exitCode, 0) << r.output;
        EXPECT_NE(r.output.find("[error] UI font"), std::string::npos) << r.output;
        EXPECT_NE(r.output.find(font.string()), std::string::npos) << r.output;
        EXPECT_NE(r.output.find("DejaVuSans.ttf instead"), std::string::npos) << r.output;
        dusk::Image8 img;
        std::string error;
        ASSERT_TRUE(dusk::loadImage(dir / "x.png", img, error)) << error;
        EXPECT_TRUE(img.rgba == plain.rgba) << "the text is not drawn in the packaged font";
    }
}

// A screenshot run draws only its last frame; a run that ends before it (here the player
// leaves from the menu) still writes the frame it ended on.
TEST_F(WindowTest, AScreenshotRunThatEndsEarlyShowsTheFrameItEndedOn) {
    std::ofstream(dir / "leave.txt") << "0.3 click Canvas/ExitButton\n"
                                        "0.6 click Canvas/ExitDialog/Card/Exit\n";
    auto png = dir / "left.png";
    Outcome r = duskline("--scene MainMenu --input " + quoted(dir / "leave.txt") +
                         " --seconds 30 --screenshot " + quoted(png));
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_NE(r.output.find("Quit requested"), std::string::npos) << r.output;
    dusk::Image8 img;
    std::string error;
    ASSERT_TRUE(dusk::loadImage(png, img, error)) << error << "\n" << r.output;
    EXPECT_EQ(img.width, 1280);
    EXPECT_GT(colours(img), 20u) << "not the menu";
}

TEST_F(WindowTest, WithoutADisplayItSaysSoOrFallsBackToHeadless) {
    std::string bin = DUSKLINE_BINARY " --data-dir " + quoted(dir / "data");
    Outcome plain = run("env -u DISPLAY -u WAYLAND_DISPLAY " + bin);
    EXPECT_EQ(plain.exitCode, 2);
    EXPECT_NE(plain.output.find("no display"), std::string::npos) << plain.output;
    EXPECT_NE(plain.output.find("--headless"), std::string::npos) << plain.output;
    EXPECT_EQ(std::count(plain.output.begin(), plain.output.end(), '\n'), 1) << plain.output;

    // A display that is named but not there: SDL would fall back to its offscreen driver and
    // the game run unseen for ever. Asked for by SDL_VIDEODRIVER, that driver is used.
    Outcome dead = run("env -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER DISPLAY=:55 timeout 60 " + bin);
    EXPECT_EQ(dead.exitCode, 2) << dead.output;
    EXPECT_NE(dead.output.find("no display to open a window on (the display DISPLAY=:55 can not "
                               "be opened, and SDL offered only its offscreen driver"),
              std::string::npos)
        << dead.output;
    EXPECT_NE(dead.output.find("use --headless"), std::string::npos) << dead.output;
    Outcome asked = run("env -u WAYLAND_DISPLAY SDL_VIDEODRIVER=offscreen DISPLAY=:55 timeout 60 " +
                        bin + " --scene MainMenu --screenshot " + quoted(dir / "unseen.png"));
    EXPECT_EQ(asked.exitCode, 0) << asked.output;

    Outcome fallback =
        run("env -u DISPLAY -u WAYLAND_DISPLAY " + bin + " --fallback-headless --seconds 0.1");
    EXPECT_EQ(fallback.exitCode, 0) << fallback.output;
    EXPECT_NE(fallback.output.find("running the story scene headless instead"), std::string::npos)
        << fallback.output;
    EXPECT_NE(fallback.output.find("of NightSurvival"), std::string::npos) << fallback.output;
}

TEST_F(WindowTest, WrongWindowOptionsAreRefused) {
    struct Case {
        const char* args;
        const char* fragment;
    } cases[] = {
        {"--headless --screenshot x.png", "leave out --headless"},
        {"--width 10", "--width"},
        {"--scene Nowhere --seconds 0.1", "unknown scene \"Nowhere\""},
    };
    for (auto& c : cases) {
        Outcome r = duskline(c.args);
        EXPECT_EQ(r.exitCode, 2) << c.args << "\n" << r.output;
        EXPECT_NE(r.output.find(c.fragment), std::string::npos) << c.args << "\n" << r.output;
    }
}

TEST_F(WindowTest, BenchModeReportsTheFrameProfile) {
    Outcome r = duskline("--assets " + quoted(dir / "assets") + " --scene BoxP5 --bench-frames 20");
    EXPECT_EQ(r.exitCode, 0) << r.output;
    for (const char* row : {"input", "behaviours", "sequences", "physics", "AI", "render CPU",
                            "GPU wait", "audio", "frame"})
        EXPECT_TRUE(std::regex_search(
            r.output, std::regex(std::string("Bench: ") + row + R"( +[0-9.]+ +[0-9.]+ +[0-9.]+)")))
            << row << "\n"
            << r.output;
    EXPECT_NE(r.output.find("Bench: 20 frames of BoxP5"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("Bench: resident memory"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("Start-up: first frame presented"), std::string::npos) << r.output;
}

// Allocations over 600 measured frames (after the warm-up), with the report naming each
// allocating call site; those of our own code are counted apart from the libraries' (the GL
// driver's compiler allocates when a new shader variant is first drawn, which is theirs).
std::string ourAllocations(const std::string& output) {
    std::smatch m;
    if (std::regex_search(output, m, std::regex(R"(Bench: allocations by our code ([0-9]+))")))
        return m[1].str();
    return "(no count)";
}

bool countsAllocations(const std::string& output) {
    // Sanitizer builds bring their own operator new: the profile then has no allocation row.
    return std::regex_search(output, std::regex(R"(Bench: allocations +[0-9])"));
}

// Steady frames of the story scene and of a battle (its soldiers running, crouching and
// shooting) allocate nothing from our code, headless or in a window. What comes after a
// soldier's death (a body, a new soldier) is made then and is not part of these frames.
TEST_F(WindowTest, SteadyFramesOfTheStorySceneAndABattleAllocateNothingOfOurs) {
    for (const char* run : {"--headless --scene NightSurvival", "--headless --scene BoxP5",
                            "--width 320 --height 180 --scene NightSurvival",
                            "--width 320 --height 180 --scene BoxP5"}) {
        Outcome r = duskline(std::string(run) + " --bench-frames 600 --allocation-sites");
        ASSERT_EQ(r.exitCode, 0) << run << "\n" << r.output;
        if (!countsAllocations(r.output)) GTEST_SKIP() << "this build counts no allocations";
        EXPECT_EQ(ourAllocations(r.output), "0") << run << "\n" << r.output;
    }
}

// The same battle from a copy of the programs without debug information, as a Release
// build ships: who allocated is then told by the symbols alone, and the driver's calls into
// this program's copy of the C++ library must still count as the driver's.
TEST_F(WindowTest, WithoutDebugInformationTheDriversAllocationsAreStillNotOurs) {
    const std::filesystem::path bin = dir / "bin", from = std::filesystem::path(DUSKLINE_BINARY);
    std::filesystem::create_directories(bin);
    for (const char* program : {"duskline", "duskline-window"}) {
        Outcome s = run("objcopy --strip-debug " + quoted(from.parent_path() / program) + " " +
                        quoted(bin / program));
        if (s.exitCode != 0) GTEST_SKIP() << "no objcopy: " << s.output;
    }
    Outcome r =
        run("xvfb-run -a -s '-screen 0 1280x720x24' " + quoted(bin / "duskline") + " --data-dir " +
            quoted(dir / "data") +
            " --width 320 --height 180 --scene BoxP5 --bench-frames 600 --allocation-sites");
    ASSERT_EQ(r.exitCode, 0) << r.output;
    if (!countsAllocations(r.output)) GTEST_SKIP() << "this build counts no allocations";
    EXPECT_EQ(ourAllocations(r.output), "0") << r.output;
}

}  // namespace
