// Registration of the mission-scripting components.
#include "game/missions/mission_components.h"

#include "engine/core/component.h"
#include "game/missions/objective_areas.h"

namespace duskline {

void registerMissionComponents() {
    dusk::registerComponent<checker>();
    dusk::registerComponent<LevelObj>();
    dusk::registerComponent<AreaHandBack>();
}

}  // namespace duskline
