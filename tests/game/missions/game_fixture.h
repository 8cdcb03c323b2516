// A runtime with the game's components, a fresh game state and no save record loaded; the
// base of the mission, survival and story-level tests.
#pragma once

#include <gtest/gtest.h>

#include "game/frontend/save_data.h"
#include "game/game.h"
#include "game/level/game_manager.h"
#include "tests/support/runtime_fixture.h"

namespace duskline::test {

class GameTest : public dusk::test::RuntimeTest {
  protected:
    void SetUp() override {
        RuntimeTest::SetUp();
        registerComponents();
        GameManager::ResetForTests();
        SaveData::ClearInstance();
    }
    void TearDown() override {
        RuntimeTest::TearDown();
        GameManager::ResetForTests();
        SaveData::ClearInstance();
    }
    GameManager& gm() { return GameManager::Instance(); }

    // The save file an earlier run left, with story level `level2` the highest open one.
    void saved(int level2, int coins = 0) {
        SaveData::SetInstance(SaveData(1, level2, 1, coins));
        SaveLoad::SaveProgress();
        SaveData::ClearInstance();
    }
};

}  // namespace duskline::test
