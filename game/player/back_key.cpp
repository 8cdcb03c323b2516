// The back key in play.
#include "game/player/back_key.h"

#include <string_view>
#include <vector>

#include "engine/core/context.h"
#include "engine/core/runtime.h"
#include "engine/input/input.h"
#include "engine/ui/ui.h"
#include "engine/ui_draw/focus.h"
#include "game/level/game_manager.h"
#include "game/level/scenes.h"

namespace duskline {
namespace {

// The first usable button of the scene whose click calls `operation`. Only looked for on
// a press, so the walk over the scene costs nothing in ordinary frames.
dusk::Button* buttonCalling(dusk::Runtime& rt, std::string_view operation) {
    for (dusk::Button* b : rt.findObjectsOfType<dusk::Button>())
        if (b->isInteractable())
            for (const dusk::BoundCall& c : b->onClick)
                if (c.operation == operation) return b;
    return nullptr;
}

// The back or close button of the topmost panel open over play (a result panel, a dialog,
// an ad's card): the last one in drawing order.
dusk::Button* openPanelCancel(dusk::Runtime& rt) {
    const std::vector<dusk::Button*> all = rt.findObjectsOfType<dusk::Button>();
    for (auto it = all.rbegin(); it != all.rend(); ++it) {
        dusk::Button* b = *it;
        if (!b->cancel || !b->isInteractable()) continue;
        for (const dusk::GameObject* o = b->gameObject(); o; o = o->parent())
            if (auto* scope = o->getComponent<dusk::FocusScope>();
                scope && scope->freesPointer && scope->enabled())
                return b;
    }
    return nullptr;
}

}  // namespace

void answerBackKey(dusk::Runtime& rt) {
    const dusk::Input* input = rt.context().input();
    if (!input || !input->backPressed()) return;
    const dusk::Scene* scene = rt.activeScene();
    const SceneRole role = scene ? sceneRole(scene->name()) : SceneRole::None;
    if (role != SceneRole::StoryMission && role != SceneRole::TeamBattle) return;
    // An open panel goes back first: the card closes, a result panel leaves for the menu.
    if (dusk::Button* b = openPanelCancel(rt)) {
        b->click();
        return;
    }
    const bool running = rt.time().timeScale > 0.0f && GameManager::Instance().GameStatusOn == 0;
    if (dusk::Button* b = buttonCalling(rt, running ? "PauseGame" : "ResumeGame")) b->click();
}

}  // namespace duskline
