// The two look sensitivities as the level controllers' sliders store them and the player's
// look rotator takes them. Stored 0.0 means never set.
#pragma once

namespace dusk {
class GameObject;
class PrefStore;
class Slider;
}  // namespace dusk

namespace duskline {

// Puts the stored values on the sliders (normal = stored / 2, scope = stored − 0.5); an
// unset value leaves its slider at the scene's default.
void restoreSensitivitySliders(const dusk::PrefStore& prefs, dusk::Slider* normal,
                               dusk::Slider* scope);
// Stores 2 × the slider's value, then gives the look rotator on `holder` that plus 0.5.
void storeNormalSensitivity(dusk::PrefStore& prefs, const dusk::Slider* normal,
                            dusk::GameObject* holder);
// Stores the slider's value + 0.5 and gives the look rotator that value for aiming.
void storeScopeSensitivity(dusk::PrefStore& prefs, const dusk::Slider* scope,
                           dusk::GameObject* holder);
// A new player takes both stored values as they are, unless either is unset.
void applyStoredSensitivity(const dusk::PrefStore& prefs, dusk::GameObject* holder);

}  // namespace duskline
