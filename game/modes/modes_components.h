// Registration of the game modes' components and of the soldiers' hooks.
#pragma once

namespace duskline {

void registerModesComponents();

}  // namespace duskline
