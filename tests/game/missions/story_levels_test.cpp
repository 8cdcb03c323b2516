// The story scene's level records match its areas: one objective per area that reports,
// in the order of the areas, each area's beacon as its marker, every text written, and the
// survival countdown as the last objective inside a time limit that outlasts it.
#include <gtest/gtest.h>

#include <string>

#include "game/game.h"
#include "game/level/game_controller1.h"
#include "game/level/game_manager.h"
#include "game/missions/objective_areas.h"
#include "game/progress/save_data.h"
#include "tests/support/game_fixture.h"

namespace duskline {
namespace {

class StoryLevels : public test::GameTest {};

TEST_F(StoryLevels, RecordsMatchTheAreas) {
    ASSERT_TRUE(rt->loadSceneNow("NightSurvival"));
    auto* gc = rt->findWithTag("GameController")->getComponent<GameController1>();
    ASSERT_EQ(gc->Levels.size(), 5u);
    for (std::size_t n = 1; n <= 5; ++n) {
        SCOPED_TRACE("level " + std::to_string(n));
        const Level_Data& r = gc->Levels[n - 1];
        dusk::GameObject* areas =
            rt->activeScene()->findPath("Level" + std::to_string(n) + "/Areas");
        ASSERT_TRUE(areas);
        std::size_t reporting = 0;
        for (std::size_t i = 0; i < areas->childCount(); ++i) {
            dusk::GameObject* a = areas->child(i);
            auto* area = a->getComponent<ObjectiveArea>();
            ASSERT_TRUE(area) << a->name;
            EXPECT_TRUE(area->sceneFor(a->name)) << a->name << " plays no scene";
            EXPECT_EQ(a->name.back(), char('0' + n)) << a->name << " is not of this level";
            const bool reports = a->name != "Obj3_5" || a->getComponent<AreaHandBack>();
            ASSERT_TRUE(reports) << a->name << " would never report";
            ASSERT_LT(reporting, r.Objectives.size());
            const Objectives_Info& o = r.Objectives[reporting++];
            ASSERT_TRUE(o.FinishPoint) << a->name;
            EXPECT_EQ(o.FinishPoint->parent(), a) << a->name << "'s objective marks another place";
            EXPECT_FALSE(o.Instruction.empty());
            EXPECT_FALSE(o.MissionStatement.empty());
        }
        ASSERT_EQ(r.Objectives.size(), reporting + 1) << "areas plus the survival countdown";
        EXPECT_FALSE(r.Objectives.back().FinishPoint);
        EXPECT_FALSE(r.Objectives.back().Instruction.empty());
        EXPECT_TRUE(r.isTimeBased);
        EXPECT_GT(r.timeLimit(), 60 * int(n) + 60) << "the limit must outlast the countdown";
    }
}

}  // namespace
}  // namespace duskline
