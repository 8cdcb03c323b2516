// Registration of the level framework's components.
#pragma once

namespace duskline {
void registerLevelComponents();
}
