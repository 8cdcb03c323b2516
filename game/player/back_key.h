// The back key in play: Escape on a desktop, a gamepad's Start, a phone's back key.
#pragma once

namespace dusk {
class Runtime;
}

namespace duskline {

// In a play scene, a press pauses play the way the scene's own pause control does (its
// panel shows; with time standing still the mouse is free) and the next press resumes
// through the scene's own resume control. Call once per frame after input is read;
// menus answer the key themselves.
void answerBackKey(dusk::Runtime& rt);

}  // namespace duskline
