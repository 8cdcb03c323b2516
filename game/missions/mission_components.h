// Registration of the mission-scripting components.
#pragma once

namespace duskline {

void registerMissionComponents();

}  // namespace duskline
