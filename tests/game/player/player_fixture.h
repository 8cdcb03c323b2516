// A runtime with the game's components, an input fed by the frame like the app's, and a
// small yard: a floor, the player rig from assets/prefabs, and helpers to read the player.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "engine/audio/audio.h"
#include "engine/core/log.h"
#include "engine/core/scene_file.h"
#include "engine/input/input.h"
#include "engine/input/input_script.h"
#include "engine/physics/physics.h"
#include "engine/ui/ui.h"
#include "game/game.h"
#include "game/level/game_manager.h"
#include "game/player/back_key.h"
#include "game/player/generic_shooter.h"
#include "game/player/playercontroller.h"
#include "tests/support/runtime_fixture.h"

namespace duskline::test {

class PlayerTest : public dusk::test::RuntimeTest {
  protected:
    void SetUp() override {
        // Before the runtime: it runs the game's installers (the soldier hooks) when made.
        registerComponents();
        RuntimeTest::SetUp();
        GameManager::ResetForTests();
        dusk::Audio(rt->context()).clearPlays();
        rt->context().setInput(&input);
        handlers.click = [this](std::string_view path) {
            if (auto* o = rt->activeScene()->findPath(path))
                if (auto* b = o->getComponent<dusk::Button>()) b->click();
        };
        rt->addFrameHook(dusk::Runtime::Stage::BeginFrame, [this] {
            input.beginFrame();
            if (script) script->apply(rt->time().unscaledTime, input, handlers);
            devices();
            answerBackKey(*rt);  // as the app does
        });
        rt->addFrameHook(dusk::Runtime::Stage::EndFrame, [this] { input.endFrame(); });
    }
    void TearDown() override {
        RuntimeTest::TearDown();
        GameManager::ResetForTests();
    }

    // An empty scene of that name with a floor at y = 0 and the rig standing at `at`.
    void yard(const std::string& sceneName = "PlayerYard", glm::vec3 at = {0, 0, 0}) {
        dusk::Scene& s = rt->createEmptyScene(sceneName);
        box("Floor", {0, -0.5f, 0}, {200, 1, 200});
        rig = dusk::instantiatePrefab(s, "PlayerRig", nullptr, rt->assets());
        ASSERT_TRUE(rig) << "the rig prefab did not load";
        rig->setPosition(at);
    }
    dusk::GameObject* box(const std::string& name, glm::vec3 centre, glm::vec3 size,
                          const std::string& tag = "Untagged") {
        dusk::GameObject* o = rt->createObject(name);
        o->tag = tag;
        o->setPosition(centre);
        o->addComponent<dusk::BoxCollider>()->setSize(size);
        return o;
    }
    // A press of `action` held for `frames` frames, as a player taps a key.
    void tap(const char* action, int held = 2) {
        input.press(action);
        frames(held);
        input.release(action);
    }
    // Runs a script from now on (times are from the start of the run).
    void play(const std::string& text) {
        std::string error;
        auto parsed = dusk::InputScript::parse(text, "test script", &error);
        ASSERT_TRUE(parsed) << error;
        script = std::move(*parsed);
    }

    dusk::GameObject* playerObject() { return rig->child(0); }
    playercontroller& player() { return *playerObject()->getComponent<playercontroller>(); }
    dusk::WeaponInventory& inventory() {
        return *playerObject()->getComponent<dusk::WeaponInventory>();
    }
    genericShooter* gunInHand() {
        dusk::GameObject* g = inventory().currentWeapon();
        return g ? g->getComponent<genericShooter>() : nullptr;
    }
    glm::vec3 feet() { return playerObject()->position(); }
    // Whether the clip was started (as a clip or a one-shot) since the test began.
    bool played(const std::string& clip) const {
        for (const auto& p : dusk::Audio(rt->context()).plays())
            if (p.clip == clip) return true;
        return false;
    }

    // A device layer's turn in the frame, after the script and before the back key.
    virtual void devices() {}

    dusk::Input input;
    std::optional<dusk::InputScript> script;
    dusk::InputScript::Handlers handlers;
    dusk::GameObject* rig = nullptr;
};

}  // namespace duskline::test
