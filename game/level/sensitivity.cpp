// Look sensitivities between the sliders, the preference store and the look rotator.
#include "game/level/sensitivity.h"

#include "engine/core/game_object.h"
#include "engine/core/prefs.h"
#include "engine/kit/kit.h"
#include "engine/ui/slider.h"
#include "game/progress/pref_keys.h"

namespace duskline {
namespace {

// Null both when there is no holder and when the holder has no look rotator, so callers need just
// one check.
dusk::LookRotator* lookOf(dusk::GameObject* holder) {
    return holder ? holder->getComponent<dusk::LookRotator>() : nullptr;
}

}  // namespace

void restoreSensitivitySliders(const dusk::PrefStore& prefs, dusk::Slider* normal,
                               dusk::Slider* scope) {
    const float n = prefs.getFloat(keys::kNormalSensitivity);
    // Undoes the doubling in storeNormalSensitivity: a slider at 0.4 is stored as 0.8 and comes
    // back as 0.4. Change the two together.
    if (n != 0.0f && normal) normal->setValue(n * 0.5f);
    const float s = prefs.getFloat(keys::kScopeSensitivity);
    if (s != 0.0f && scope) scope->setValue(s - 0.5f);
}

void storeNormalSensitivity(dusk::PrefStore& prefs, const dusk::Slider* normal,
                            dusk::GameObject* holder) {
    if (!normal) return;
    const float v = normal->value();
    // Saved before the rotator is looked up, so the setting is kept even when no player is there
    // to take it.
    prefs.setFloat(keys::kNormalSensitivity, v + v);
    if (dusk::LookRotator* look = lookOf(holder))
        look->normalSens = prefs.getFloat(keys::kNormalSensitivity) + 0.5f;
}

void storeScopeSensitivity(dusk::PrefStore& prefs, const dusk::Slider* scope,
                           dusk::GameObject* holder) {
    if (!scope) return;
    // The offset also keeps a slider at 0 distinct from unset: it stores 0.5, not 0.0.
    prefs.setFloat(keys::kScopeSensitivity, scope->value() + 0.5f);
    if (dusk::LookRotator* look = lookOf(holder))
        look->aimSens = prefs.getFloat(keys::kScopeSensitivity);
}

void applyStoredSensitivity(const dusk::PrefStore& prefs, dusk::GameObject* holder) {
    const float n = prefs.getFloat(keys::kNormalSensitivity);
    const float s = prefs.getFloat(keys::kScopeSensitivity);
    // One unset value is enough to leave both of the rotator's sensitivities untouched, including
    // the one that was stored.
    if (n == 0.0f || s == 0.0f) return;
    if (dusk::LookRotator* look = lookOf(holder)) {
        look->normalSens = n;
        look->aimSens = s;
    }
}

}  // namespace duskline
