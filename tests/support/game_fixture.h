// A runtime with the game's components, a fresh game state and no save record loaded; the
// base of the game's tests. RecordedServices adds recording outside services; the scene
// queries read what a player sees by object path.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/context.h"
#include "engine/services/recording_services.h"
#include "engine/ui/ui.h"
#include "game/game.h"
#include "game/level/game_manager.h"
#include "game/progress/save_data.h"
#include "tests/support/runtime_fixture.h"

namespace duskline::test {

class GameTest : public dusk::test::RuntimeTest {
  protected:
    void SetUp() override {
        // Before the runtime: it runs the game's installers (the soldier hooks) when made.
        registerComponents();
        RuntimeTest::SetUp();
        GameManager::ResetForTests();
        SaveData::ClearInstance();
    }
    void TearDown() override {
        RuntimeTest::TearDown();
        GameManager::ResetForTests();
        SaveData::ClearInstance();
    }
    GameManager& gm() { return GameManager::Instance(); }

    // With a save record already loaded in this run (so a level does not read the file).
    void haveSave(const SaveData& record) {
        SaveData::SetInstance(record);
        gm().Initialized = true;
    }
    SaveData& save() { return *SaveData::Instance(); }

    // The save file an earlier run left, with story level `level2` the highest open one.
    void saved(int level2, int coins = 0) {
        SaveData::SetInstance(SaveData(1, level2, 1, coins));
        SaveLoad::SaveProgress();
        SaveData::ClearInstance();
    }

    // --- the scenes by object path: the active scene's, else the persistent one's ---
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
    // Presses the button at `path` as a player's click does.
    void click(const std::string& path) {
        auto* o = at(path);
        auto* b = o ? o->getComponent<dusk::Button>() : nullptr;
        ASSERT_TRUE(b) << "no button at " << path;
        ASSERT_TRUE(b->click()) << path << " can not be pressed";
    }
};

// Outside services that record every call, to install in a fixture's runtime.
struct RecordedServices {
    void install(dusk::Runtime& rt) { rt.context().setServices(&serviceSet); }
    // The usage events logged, as toString() texts.
    std::vector<std::string> events() const {
        std::vector<std::string> out;
        for (auto& c : services.calls())
            if (c.kind == dusk::ServiceCallKind::LogEvent) out.push_back(dusk::toString(c));
        return out;
    }
    // Whether usage event `event` was logged.
    bool logged(const std::string& event) const {
        for (auto& c : services.calls())
            if (c.kind == dusk::ServiceCallKind::LogEvent && c.text == event) return true;
        return false;
    }
    // Interstitial ads asked for at the level end's placement.
    int interstitials() const {
        int n = 0;
        for (auto& c : services.calls())
            n += c.kind == dusk::ServiceCallKind::ShowInterstitial && c.placement == 3;
        return n;
    }

    dusk::RecordingServices services;
    dusk::Services serviceSet = services.services();
};

}  // namespace duskline::test
