// Player spawning in the team battles.
#include "game/modes/player_spawning.h"

#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "game/level/scenes.h"
#include "game/level/sensitivity.h"
#include "game/modes/game_controller.h"

namespace duskline {

// Makes the player's soldier at its marker, once from awake() in scenes whose row has
// spawnerOwnsPlayer set, and again on each "another" message. In those scenes the new soldier also
// becomes the controller's first player and gets the stored look sensitivities; in the others it
// is only made and switched on. An unset template or marker stops the making with a logged error.
void PlayerSpawning::validate(std::vector<std::string>& problems) const {
    if (!myplayer) problems.push_back("myplayer: no player template");
    if (!spawnposition) problems.push_back("spawnposition: no marker");
    if (!controller || !controller->getComponent<GameController>())
        problems.push_back("controller: no object with a GameController");
}

void PlayerSpawning::declareMessages(dusk::MessageTable& t) {
    t.on("another", &PlayerSpawning::anotherControl);
}

void PlayerSpawning::awake() {
    if (sceneRowOrEmpty(activeSceneName()).spawnerOwnsPlayer) another();
}

dusk::GameObject* PlayerSpawning::another() {
    dusk::GameObject* tmpl = myplayer.get();
    dusk::GameObject* marker = spawnposition.get();
    if (!tmpl || !marker) {
        dusk::Log::error(object().path() + ": no player template or marker; no player made");
        return nullptr;
    }
    dusk::Runtime& rt = runtime();
    dusk::GameObject* copy =
        rt.instantiate(*tmpl, marker->localPosition, glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
    copy->setParent(&object(), true);
    copy->setActive(true);
    if (sceneRowOrEmpty(activeSceneName()).spawnerOwnsPlayer) {
        auto* c = controller ? controller->getComponent<GameController>() : nullptr;
        if (c) {
            // A scene may leave the player list empty; slot 0 has to exist before the copy is put
            // in it.
            if (c->Players.empty()) c->Players.resize(1);
            c->Players[0].PlayerObject = copy;
        }
        // Must follow the assignment above, because it finds the player through Players[0].
        Setsentivity();
    }
    return copy;
}

void PlayerSpawning::Setsentivity() {
    auto* c = controller ? controller->getComponent<GameController>() : nullptr;
    dusk::GameObject* player =
        c && !c->Players.empty() ? c->Players[0].PlayerObject.get() : nullptr;
    applyStoredSensitivity(context().prefs(), player ? player->child(0) : nullptr);
}

}  // namespace duskline
