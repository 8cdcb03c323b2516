// Runtime set-up shared by the headless runner and the window.
#include "app/session.h"

#include <iostream>

#include "engine/core/log.h"
#include "engine/ui/button.h"
#include "game/frontend/settings_screen.h"
#include "game/game.h"
#include "game/level/scenes.h"

namespace duskline {

namespace {
dusk::RuntimeConfig configOf(const Options& o, const std::filesystem::path& assets,
                             const std::filesystem::path& data) {
    dusk::RuntimeConfig config;
    config.assetsDir = assets;
    config.dataDir = data;
    config.sceneList = sceneList();
    config.seed = o.seed;
    return config;
}
}  // namespace

bool loadScript(const Options& o, std::optional<dusk::InputScript>& script) {
    if (o.inputFile.empty()) return true;
    std::string error;
    script = dusk::InputScript::load(o.inputFile, &error);
    if (!script) {
        std::cerr << "duskline: " << error << "\n";
        return false;
    }
    return true;
}

Session::Session(const Options& o, const std::filesystem::path& assets,
                 const std::filesystem::path& data, std::optional<dusk::InputScript> s)
    : rt(configOf(o, assets, data)),
      services(dusk::makeLocalServices(data)),
      serviceSet(services->services()),
      script(std::move(s)) {
    if (auto p = dusk::parsePlatform(o.platform)) input.setPlatform(*p);
    rt.context().setInput(&input);
    rt.context().setServices(&serviceSet);
    // Ads count down on the runtime's real clock, so fixed-step runs are reproducible.
    services->advertising.setClock([this] { return rt.time().unscaledTime; });
    applyStoredSettings(rt);

    auto click = [this](std::string_view path) {
        // The active scene's interface, then what lives across scenes (the ads' overlay).
        dusk::Scene* scene = rt.activeScene();
        dusk::GameObject* obj = scene ? scene->findPath(path) : nullptr;
        if (!obj) obj = rt.persistentScene().findPath(path);
        auto* button = obj ? obj->getComponent<dusk::Button>() : nullptr;
        if (!button) {
            dusk::Log::warning("Input script: no button at " + std::string(path));
            return;
        }
        button->click();
    };
    rt.addFrameHook(dusk::Runtime::Stage::BeginFrame, [this, click] {
        input.beginFrame();
        if (script) script->apply(rt.time().unscaledTime, input, click);
        services->advertising.pump();
        focus.update(rt, screenWidth, screenHeight);
    });
    rt.addFrameHook(dusk::Runtime::Stage::EndFrame, [this] { input.endFrame(); });
}

int Session::start(const std::string& scene) {
    // The drill scenes of the controller variants are not in the build list but can be run.
    if (rt.sceneIndex(scene) < 0 && !sceneRow(scene)) {
        std::cerr << "duskline: unknown scene \"" << scene << "\"; the scenes are:";
        for (const SceneRoleRow& r : kSceneRoles) std::cerr << " " << r.name;
        std::cerr << "\n";
        return 2;
    }
    return rt.loadSceneNow(scene) ? 0 : 1;
}

}  // namespace duskline
