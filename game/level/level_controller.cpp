// The operations every level controller shares.
#include "game/level/level_controller.h"

#include "engine/audio/audio.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "game/level/game_manager.h"

namespace duskline {

dusk::GameObject* slotObject(const Game_Dialogues& panels, const PanelSlot& slot) {
    dusk::GameObject* panel = (panels.*slot.panel).get();
    return panel ? panel->childAt(slot.path) : nullptr;
}

dusk::Text* slotText(const Game_Dialogues& panels, const PanelSlot& slot) {
    dusk::GameObject* o = slotObject(panels, slot);
    return o ? o->getComponent<dusk::Text>() : nullptr;
}

void checkSlots(const Game_Dialogues& panels, std::span<const PanelSlot* const> slots,
                std::vector<std::string>& problems) {
    for (const PanelSlot* s : slots) {
        if (!(panels.*s->panel).get()) {
            problems.push_back(std::string(s->field) + ": no panel");
            continue;
        }
        if (s->text ? slotText(panels, *s) != nullptr : slotObject(panels, *s) != nullptr) continue;
        std::string at;
        for (int i : s->path) at += (at.empty() ? "" : "/") + std::to_string(i);
        problems.push_back(std::string(s->field) + ": no " + (s->text ? "text element" : "object") +
                           " at path " + at + " (it shows " + s->shows + ")");
    }
}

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
