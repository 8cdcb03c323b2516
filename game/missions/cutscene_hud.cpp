// Scene helpers of the story levels.
#include "game/missions/cutscene_hud.h"

#include "engine/core/runtime.h"

namespace duskline {
namespace {
bool showing(const ObjectRef& o) {
    return o && o->activeInHierarchy();
}
}  // namespace

void CutsceneHud::fields(dusk::FieldVisitor& v) {
    v("player", player);
    v("rigs", rigs);
    v("showDuring", showDuring);
    v("hideDuring", hideDuring);
    v("bars", bars);
}

void CutsceneHud::update() {
    bool cutscene = false;
    if (player && !showing(player))
        for (const ObjectRef& r : rigs) cutscene = cutscene || showing(r);
    if (cutscene != inCutscene_ && cutscene)
        for (const auto& bar : bars)
            if (bar) bar->setFillAmount(0.0f);
    apply(cutscene);
}

void CutsceneHud::apply(bool cutscene) {
    inCutscene_ = cutscene;
    // The bar shows once a scene starts filling it, not in the scenes that have none.
    bool filling = bars.empty();
    for (const auto& bar : bars) filling = filling || (bar && bar->fillAmount() > 0.0f);
    for (const ObjectRef& o : showDuring)
        if (o && o->activeSelf() != (cutscene && filling)) o->setActive(cutscene && filling);
    for (const ObjectRef& o : hideDuring)
        if (o && o->activeSelf() == cutscene) o->setActive(!cutscene);
}

void PanelTimeout::update() {
    const double now = context().runtime().time().unscaledTime;
    if (shownAt_ < 0.0) shownAt_ = now;
    if (now - shownAt_ < seconds) return;
    shownAt_ = now;  // once per showing; a panel that stays up is pressed again later
    if (dusk::Button* b = button.get()) b->click();
}

void LevelPlacement::awake() {
    for (const ItemSpawner& item : Items) {
        dusk::GameObject* o = item.Item.get();
        dusk::GameObject* at = item.SpawnPoint.get();
        if (o && at) o->setPositionAndRotation(at->position(), at->rotation());
    }
}

void MinimapFollow::lateUpdate() {
    if (dusk::GameObject* body = context().runtime().findWithTag("Player")) {
        const glm::vec3 p = body->position();
        object().setPosition({p.x, p.y + height, p.z});
    }
}

}  // namespace duskline
