// The operations every level controller shares.
#include "game/level/level_controller.h"

#include "engine/audio/audio.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "game/level/game_manager.h"

namespace duskline {

void LevelControllerBase::sharedFields(dusk::FieldVisitor& v) {
    v("PreviousScene", PreviousScene);
    v("Players", Players);
    v("Game_Elements", Game_Elements);
    v("Normal_sensitive", Normal_sensitive);
    v("Scope_sensitive", Scope_sensitive);
    v("SFX_Elements", SFX_Elements);
}

void LevelControllerBase::haltPlay(bool haltStatus) {
    context().time().timeScale = 0.0f;
    dusk::Audio::setPaused(true);
    if (haltStatus) GameManager::Instance().GameStatusOn = 1;
}

void LevelControllerBase::resumePlay() {
    context().time().timeScale = 1.0f;
    dusk::Audio::setPaused(false);
    GameManager::Instance().GameStatusOn = 0;
}

void LevelControllerBase::createEffectsSource(const std::string& name) {
    dusk::Runtime& rt = context().runtime();
    dusk::GameObject* parent = rt.find("SFXController");
    AudioSource_Parent = parent;
    if (!parent)
        dusk::Log::error(
            "No object named \"SFXController\" in the scene: the level's effects "
            "play from the scene root");
    dusk::GameObject* fx = rt.createObject(name);
    if (parent) {
        fx->setPositionAndRotation(parent->position(), parent->rotation());
        fx->setParent(parent, true);
    }
    fx->addComponent<dusk::AudioSource>()->priority = 128;
}

}  // namespace duskline
