// A runtime with the game's components, input, recording services and a fresh game state,
// for the screens around play: load a screen's real scene file, drive it with input-script
// lines as a player would, read what it shows.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "engine/core/prefs.h"
#include "engine/input/input_script.h"
#include "engine/ui_draw/focus.h"
#include "tests/support/game_fixture.h"
#include "tests/support/ui_fixture.h"

namespace duskline::test {

class ScreensTest : public GameTest,
                    protected RecordedServices,
                    protected dusk::test::ScriptedInput {
  protected:
    void SetUp() override {
        GameTest::SetUp();
        install(*rt);
        feedScript(
            *rt, [this](std::string_view path) { click(std::string(path)); },
            [this] {
                services.pump();
                focus.update(*rt, 1280, 720);
            });
    }
    void TearDown() override {
        script.reset();
        GameTest::TearDown();
    }

    dusk::PrefStore& prefs() { return rt->prefs(); }
    std::string sceneName() const { return rt->activeScene() ? rt->activeScene()->name() : ""; }

    void open(const std::string& scene) { ASSERT_TRUE(rt->loadSceneNow(scene)) << scene; }
    // Plays input-script lines, times counted from now.
    void play(const std::string& lines) {
        script = dusk::InputScript::parse(lines, "test script");
        ASSERT_TRUE(script) << lines;
        scriptStart = rt->time().unscaledTime;
    }

    bool interactable(const std::string& path) {
        auto* o = at(path);
        auto* b = o ? o->getComponent<dusk::Button>() : nullptr;
        return b && b->isInteractable();
    }
    void haveSave(const SaveData& record) {
        SaveData::SetInstance(record);
        SaveLoad::SaveProgress();
    }

    dusk::FocusNavigator focus;
};

}  // namespace duskline::test
