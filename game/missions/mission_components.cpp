// Registration of the mission-scripting components.
#include "game/missions/mission_components.h"

#include "engine/core/component.h"
#include "game/missions/cutscene_hud.h"
#include "game/missions/objective_areas.h"
#include "game/missions/stage_figure.h"

namespace duskline {

// Makes the mission behaviours known to the engine, one registration for each concrete class;
// ObjectiveArea is absent because it is abstract, so a new mission behaviour needs its own line
// here.
void registerMissionComponents() {
    dusk::registerComponent<checker>();
    dusk::registerComponent<LevelObj>();
    dusk::registerComponent<AreaHandBack>();
    dusk::registerComponent<StagePose>();
    dusk::registerComponent<CutsceneHud>();
    dusk::registerComponent<PanelTimeout>();
    dusk::registerComponent<LevelPlacement>();
    dusk::registerComponent<MinimapFollow>();
}

}  // namespace duskline
