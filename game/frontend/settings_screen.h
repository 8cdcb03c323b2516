// The player's settings: master, music and effects volume, the two look sensitivities
// (the same keys the play scenes' sliders use), inverted look, field of view, full screen,
// ads and the render scale (phones: the 3D view drawn at fewer pixels). Each change is written to
// the preference store and used at once; the view settings reach each play scene as it starts.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/component.h"
#include "engine/ui/graphic.h"
#include "engine/ui/slider.h"
#include "game/level/level_records.h"
#include "game/progress/pref_keys.h"

namespace dusk {
class PrefStore;
class Runtime;
}  // namespace dusk

namespace duskline {

struct PlayerSettings {
    float masterVolume = 1.0f;
    float musicVolume = 0.8f;
    float effectsVolume = 1.0f;
    float fieldOfView = 60.0f;  // degrees, 50..90
    bool invertLook = false;
    bool fullScreen = false;
    bool adsOn = true;
    int renderScale = 100;  // percent, one of keys::kRenderScales

    static constexpr float kMinFieldOfView = keys::kMinFieldOfView;
    static constexpr float kMaxFieldOfView = keys::kMaxFieldOfView;

    // The stored settings; defaults until the player first saved any.
    static PlayerSettings load(const dusk::PrefStore& prefs);
    void save(dusk::PrefStore& prefs) const;
    // Volumes, inverted look, ads, full screen and render scale, on the runtime's services.
    void apply(dusk::Runtime& rt) const;
};

class SettingsScreen : public dusk::Behaviour {
    DUSK_BEHAVIOUR(SettingsScreen)
  public:
    dusk::Ref<dusk::Slider> MasterVolume, MusicVolume, EffectsVolume;
    dusk::Ref<dusk::Slider> LookSensitivity, AimSensitivity, FieldOfView;
    dusk::Ref<dusk::Text> InvertLookValue, FullScreenValue, AdsValue, FieldOfViewValue;
    dusk::Ref<dusk::Text> RenderScaleValue;
    // The controls page: one row per rebindable button, its key and its pad button.
    std::vector<dusk::Ref<dusk::Text>> KeyLabels, PadLabels;
    // Pages opened over the settings (controls, privacy policy), closed first by the back key.
    std::vector<ObjectRef> Pages;

    // The buttons the controls page rebinds, in row order, with the names rows show.
    struct Action {
        const char* button;
        const char* shown;
    };
    static constexpr Action kActions[] = {
        {"Fire1", "FIRE"},
        {"Aim", "AIM"},
        {"Fire2", "RUN"},
        {"Jump", "JUMP"},
        {"Crouch", "CROUCH"},
        {"Reload", "RELOAD"},
        {"ThrowGrenade", "GRENADE"},
        {"Melee", "MELEE"},
        {"SwitchWeapon", "SWITCH GUN"},
    };

    void fields(dusk::FieldVisitor& v) override;
    void declareMessages(dusk::MessageTable& t) override;
    void onEnable() override;

    void SetMasterVolume(float v);
    void SetMusicVolume(float v);
    void SetEffectsVolume(float v);
    void SetLookSensitivity(float v);
    void SetAimSensitivity(float v);
    void SetFieldOfView(float v);
    void ToggleInvertLook();
    void ToggleFullScreen();
    void ToggleAds();
    // The next of the render scales (100, 75, 50 %, then 100 again).
    void CycleRenderScale();
    void Close();
    void RebindKey(std::int32_t row);
    void RebindPad(std::int32_t row);
    // Closes the page open over the settings, if one is; false when none was.
    bool closePage();

  private:
    void change(void (*edit)(PlayerSettings&, float), float v);
    void refresh();
    void refreshControls();
    void rebind(std::int32_t row, bool pad);
    bool filling_ = false;  // the sliders are being set from the store: no writes back
};

// A device control as the controls page shows it: a key as SDL names it, in capitals at each
// word ("Left Shift"); a gamepad control by SDL's name in words ("righttrigger" is
// "Right trigger", "dpup" "D-pad up"); "" is "-". The bindings keep SDL's names.
std::string shownControl(std::string_view control, bool pad);

// Applies what the player stored (at start, once the services are installed).
void applyStoredSettings(dusk::Runtime& rt);

// Registers the scene system that gives each play scene the stored field of view.
void registerSettingsSystem();

}  // namespace duskline
