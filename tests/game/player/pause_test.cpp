// Escape (the back key) pauses play through the scene's own pause control and a second
// press resumes through its own resume control, in the story scene and in a battle.
#include "engine/services/recording_services.h"
#include "game/progress/save_data.h"
#include "tests/game/player/player_fixture.h"

namespace duskline {
namespace {

class Pause : public test::PlayerTest {
  protected:
    void SetUp() override {
        PlayerTest::SetUp();
        SaveData::ClearInstance();
        rt->context().setServices(&serviceSet);
    }
    void TearDown() override {
        PlayerTest::TearDown();
        SaveData::ClearInstance();
    }
    bool shown(const char* path) {
        auto* o = rt->activeScene()->findPath(path);
        return o && o->activeInHierarchy();
    }
    void back() {
        input.pressBack();
        frames(1);
    }
    dusk::RecordingServices services;
    dusk::Services serviceSet = services.services();
};

TEST_F(Pause, EscapePausesWithThePanelAndASecondPressResumes) {
    struct Case {
        const char* scene;
        const char* panel;
    };
    for (const Case c : {Case{"NightSurvival", "Canvas/PauseMenu"}, Case{"BoxP5", nullptr}}) {
        SCOPED_TRACE(c.scene);
        ASSERT_TRUE(rt->loadSceneNow(c.scene));
        advance(3.0);
        // A briefing that holds the game answers the first press with its own resume.
        if (rt->time().timeScale == 0.0f) back();
        ASSERT_GT(rt->time().timeScale, 0.0f);
        back();
        EXPECT_EQ(rt->time().timeScale, 0.0f);
        EXPECT_EQ(GameManager::Instance().GameStatusOn, 1);
        if (c.panel) {
            EXPECT_TRUE(shown(c.panel));
        }
        advance(0.5);
        back();
        EXPECT_GT(rt->time().timeScale, 0.0f);
        EXPECT_EQ(GameManager::Instance().GameStatusOn, 0);
        if (c.panel) {
            EXPECT_FALSE(shown(c.panel));
        }
    }
}

}  // namespace
}  // namespace duskline
