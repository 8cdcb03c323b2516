// A runtime with the game's components, input, recording services and a fresh game state,
// for the screens around play: load a screen's real scene file, drive it with input-script
// lines as a player would, read what it shows.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "engine/core/context.h"
#include "engine/core/prefs.h"
#include "engine/input/input.h"
#include "engine/input/input_script.h"
#include "engine/services/recording_services.h"
#include "engine/ui/ui.h"
#include "engine/ui_draw/focus.h"
#include "game/frontend/save_data.h"
#include "game/game.h"
#include "game/level/game_manager.h"
#include "tests/support/runtime_fixture.h"

namespace duskline::test {

class ScreensTest : public dusk::test::RuntimeTest {
  protected:
    void SetUp() override {
        RuntimeTest::SetUp();
        registerComponents();
        GameManager::ResetForTests();
        SaveData::ClearInstance();
        rt->context().setInput(&input);
        rt->context().setServices(&serviceSet);
        rt->addFrameHook(dusk::Runtime::Stage::BeginFrame, [this] {
            input.beginFrame();
            if (script)
                script->apply(rt->time().unscaledTime - scriptStart_, input,
                              [this](std::string_view path) { click(std::string(path)); });
            services.pump();
            focus.update(*rt, 1280, 720);
        });
        rt->addFrameHook(dusk::Runtime::Stage::EndFrame, [this] { input.endFrame(); });
    }
    void TearDown() override {
        script.reset();
        RuntimeTest::TearDown();
        GameManager::ResetForTests();
        SaveData::ClearInstance();
    }

    GameManager& gm() { return GameManager::Instance(); }
    dusk::PrefStore& prefs() { return rt->prefs(); }
    std::string sceneName() const { return rt->activeScene() ? rt->activeScene()->name() : ""; }

    void open(const std::string& scene) { ASSERT_TRUE(rt->loadSceneNow(scene)) << scene; }
    // Plays input-script lines, times counted from now.
    void play(const std::string& lines) {
        script = dusk::InputScript::parse(lines, "test script");
        ASSERT_TRUE(script) << lines;
        scriptStart_ = rt->time().unscaledTime;
    }

    dusk::GameObject* at(const std::string& path) {
        dusk::GameObject* o = rt->activeScene() ? rt->activeScene()->findPath(path) : nullptr;
        return o ? o : rt->persistentScene().findPath(path);
    }
    bool shown(const std::string& path) {
        auto* o = at(path);
        return o && o->activeInHierarchy();
    }
    std::string text(const std::string& path) {
        auto* o = at(path);
        auto* t = o ? o->getComponent<dusk::Text>() : nullptr;
        return t ? t->text : "<no text at " + path + ">";
    }
    bool interactable(const std::string& path) {
        auto* o = at(path);
        auto* b = o ? o->getComponent<dusk::Button>() : nullptr;
        return b && b->isInteractable();
    }
    void click(const std::string& path) {
        auto* o = at(path);
        auto* b = o ? o->getComponent<dusk::Button>() : nullptr;
        ASSERT_TRUE(b) << "no button at " << path;
        EXPECT_TRUE(b->click()) << path << " can not be pressed";
    }
    bool logged(const std::string& event) {
        for (auto& c : services.calls())
            if (c.kind == dusk::ServiceCallKind::LogEvent && c.text == event) return true;
        return false;
    }
    void haveSave(const SaveData& record) {
        SaveData::SetInstance(record);
        SaveLoad::SaveProgress();
    }

    dusk::Input input;
    dusk::FocusNavigator focus;
    dusk::RecordingServices services;
    dusk::Services serviceSet = services.services();
    std::optional<dusk::InputScript> script;
    double scriptStart_ = 0.0;
};

}  // namespace duskline::test
