// Registration of the player's and the guns' components.
#include "game/player/player_components.h"

#include "engine/core/component.h"
#include "game/player/combat_feedback.h"
#include "game/player/generic_shooter.h"
#include "game/player/gun_setup.h"
#include "game/player/playercontroller.h"
#include "game/player/scene_scripts.h"

namespace duskline {

// Types are listed by hand, one call apiece, so a new player or gun component needs its own line
// here.
void registerPlayerComponents() {
    dusk::registerComponent<playercontroller>();
    // playercontroller looks for this on its own object at death; without it, an enemy-fire death
    // names no shooter and the view does not turn.
    dusk::registerComponent<CombatFeedback>();
    dusk::registerComponent<genericShooter>();
    dusk::registerComponent<GunsSelection>();
    // Picks its skin by current_Gun, whichever slots GunsSelection shows.
    dusk::registerComponent<TextureForGun>();
    dusk::registerComponent<camera_follow>();
    dusk::registerComponent<scr_camera>();
    dusk::registerComponent<cameraflash>();
    dusk::registerComponent<cameraon>();
    dusk::registerComponent<Lightflicker>();
    dusk::registerComponent<FireOn>();
    dusk::registerComponent<Onclick>();
    dusk::registerComponent<onplay>();
    dusk::registerComponent<Restart>();
}

}  // namespace duskline
