// Runtime set-up shared by the headless runner and the window.
#include "app/session.h"

#include <iostream>

#include "engine/core/log.h"
#include "engine/ui/button.h"
#include "game/game.h"
#include "game/level/scenes.h"
#include "game/player/back_key.h"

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

    rt.addFrameHook(dusk::Runtime::Stage::BeginFrame, [this] {
        input.beginFrame();
        if (script)
            script->apply(rt.time().unscaledTime, input,
                          [this](std::string_view path) { clickButton(path); });
        // The autoplayer acts where a script does, so that its recording replays alike.
        if (autoplayer) autoplayer->frame();
        services->advertising.pump();
        answerBackKey(rt);
    });
    rt.addFrameHook(dusk::Runtime::Stage::EndFrame, [this] { input.endFrame(); });
}

bool Session::clickButton(std::string_view path) {
    // The active scene's interface, then what lives across scenes (the ads' overlay).
    dusk::Scene* scene = rt.activeScene();
    dusk::GameObject* obj = scene ? scene->findPath(path) : nullptr;
    if (!obj) obj = rt.persistentScene().findPath(path);
    auto* button = obj ? obj->getComponent<dusk::Button>() : nullptr;
    if (!button) {
        dusk::Log::warning("Input script: no button at " + std::string(path));
        return false;
    }
    return button->click();
}

double autoplayTimeLimit(const Options& o) {
    if (o.seconds) return *o.seconds;
    if (o.frames) return *o.frames * double(o.dt);
    return 3600.0;
}

void Session::startAutoplay(const Options& o) {
    autoplay::Autoplayer::Settings settings;
    settings.goal = *autoplay::parseGoal(o.autoplay);  // checked by the option parser
    settings.timeLimit = autoplayTimeLimit(o);
    settings.handsOff = script.has_value();
    autoplay::Hands hands(
        input, [this](std::string_view path) { return clickButton(path); },
        o.recordFile.empty() ? nullptr : &recording);
    autoplayer = std::make_unique<autoplay::Autoplayer>(rt, std::move(hands), settings);
}

int Session::finishAutoplay(const Options& o) {
    if (!autoplayer) return 0;
    if (!autoplayer->finished()) autoplayer->stop("the run ended first");
    int code = autoplayer->exitCode();
    const std::string line = autoplayer->summary();
    dusk::Log::info(line);
    if (!o.recordFile.empty()) {
        std::string error;
        if (!recording.write(o.recordFile, error)) {
            std::cerr << "duskline: " << error << "\n";
            if (code == 0) code = 1;
        } else {
            dusk::Log::info("Autoplay recording written to " + o.recordFile.string() + " (" +
                            std::to_string(recording.lines().size()) + " events)");
        }
    }
    return code;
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
