// Registration of the player's and the guns' components.
#pragma once

namespace duskline {

void registerPlayerComponents();

}  // namespace duskline
