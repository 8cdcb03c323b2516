// `duskline`: the headless runner and the scene checker. The desktop window comes later;
// until then a plain start runs the story scene headless and says so.
#include <cmath>
#include <iostream>
#include <optional>

#include "app/options.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/core/scene_file.h"
#include "engine/input/input.h"
#include "engine/input/input_script.h"
#include "engine/services/local_services.h"
#include "engine/ui/button.h"
#include "game/game.h"

namespace {

using namespace duskline;

int checkScenes(const std::filesystem::path& assets) {
    auto problems = dusk::checkAssets(assets, sceneList());
    for (auto& p : problems) dusk::Log::error(p.text());
    if (problems.empty()) {
        dusk::Log::info("Scene check: all scene files and prefabs in " + assets.string() +
                        " are good");
        return 0;
    }
    dusk::Log::error("Scene check: " + std::to_string(problems.size()) + " problem(s) in " +
                     assets.string());
    return 1;
}

int runHeadless(const Options& o, const std::filesystem::path& assets,
                const std::filesystem::path& data) {
    std::optional<dusk::InputScript> script;
    if (!o.inputFile.empty()) {
        std::string error;
        script = dusk::InputScript::load(o.inputFile, &error);
        if (!script) {
            std::cerr << "duskline: " << error << "\n";
            return 2;
        }
    }

    dusk::RuntimeConfig config;
    config.assetsDir = assets;
    config.dataDir = data;
    config.sceneList = sceneList();
    config.seed = o.seed;
    dusk::Runtime rt(config);

    dusk::Input input;
    if (auto p = dusk::parsePlatform(o.platform)) input.setPlatform(*p);
    auto services = dusk::makeLocalServices(data);
    rt.setService<dusk::Input>(&input);
    rt.setService<dusk::Advertising>(&services->advertising);
    rt.setService<dusk::UsageStats>(&services->usageStats);
    rt.setService<dusk::LinkOpener>(&services->links);
    rt.setService<dusk::AppQuit>(&services->appQuit);

    auto click = [&rt](std::string_view path) {
        dusk::Scene* s = rt.activeScene();
        dusk::GameObject* obj = s ? s->findPath(path) : nullptr;
        auto* button = obj ? obj->getComponent<dusk::Button>() : nullptr;
        if (!button) {
            dusk::Log::warning("Input script: no button at " + std::string(path));
            return;
        }
        if (!button->click())
            dusk::Log::warning("Input script: the button at " + std::string(path) +
                               " can not be pressed now (hidden or not interactable)");
    };
    rt.addFrameHook(dusk::Runtime::Stage::BeginFrame, [&] {
        input.beginFrame();
        if (script) script->apply(rt.time().unscaledTime, input, click);
        services->advertising.pump();
    });
    rt.addFrameHook(dusk::Runtime::Stage::EndFrame, [&] { input.endFrame(); });

    std::string scene = o.scene.empty() ? "NightSurvival" : o.scene;
    if (rt.sceneIndex(scene) < 0) {
        std::cerr << "duskline: unknown scene \"" << scene << "\"; the scenes are:";
        for (auto& n : sceneList()) std::cerr << " " << n;
        std::cerr << "\n";
        return 2;
    }
    if (!rt.loadSceneNow(scene)) return 1;

    long frames;
    if (o.frames) {
        frames = *o.frames;
    } else {
        double seconds = o.seconds ? *o.seconds : (script ? script->endTime() + 1.0 : 10.0);
        frames = std::lround(seconds / o.dt);
    }
    long ran = 0;
    for (; ran < frames; ++ran) {
        if (rt.quitRequested() || services->appQuit.quitRequested()) break;
        rt.frame(o.dt);
    }
    dusk::Log::info("Ran " + std::to_string(ran) + " frames of " + scene + " (" +
                    (rt.activeScene() ? rt.activeScene()->name() : std::string("no scene")) +
                    " at the end)");
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    int exitCode = 0;
    auto options = parseOptions(argc, argv, exitCode);
    if (!options) return exitCode;
    Options& o = *options;

    registerComponents();
    std::filesystem::path assets = o.assetsDir.empty() ? DUSKLINE_ASSETS_DIR : o.assetsDir;
    if (o.checkScenes) return checkScenes(assets);

    std::filesystem::path data = o.dataDir.empty() ? defaultDataDir() : o.dataDir;
    std::error_code ec;
    std::filesystem::create_directories(data, ec);
    if (ec) {
        std::cerr << "duskline: can not create the data folder " << data << ": " << ec.message()
                  << "\n";
        return 2;
    }
    dusk::Log::setFile(data / "duskline.log");

    if (!o.headless) {
        dusk::Log::info("This build has no window yet: running the story scene headless");
        if (o.scene.empty()) o.scene = "NightSurvival";
    }
    return runHeadless(o, assets, data);
}
