// The team-battle controllers' marker interface now lives with the level-controller seam.
#pragma once

#include "game/level/level_controller.h"
