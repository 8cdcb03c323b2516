// Settings: stored in the preference store, applied to audio, input, ads and the window.
#include "game/frontend/settings_screen.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "engine/audio/audio.h"
#include "engine/core/context.h"
#include "engine/core/log.h"
#include "engine/core/prefs.h"
#include "engine/core/runtime.h"
#include "engine/input/input.h"
#include "engine/render/render_components.h"
#include "engine/services/services.h"
#include "game/frontend/screen_support.h"
#include "game/level/scenes.h"
#include "game/progress/pref_keys.h"

namespace duskline {

using namespace screens;

namespace {
// Keeps the player's settings in the preference store and carries them to the engine. A slider or
// button message enters a setter, and for most settings change() loads the stored values, edits
// one, saves and applies them all, then redraws the screen from the store. The two sensitivities
// are written straight to their own keys, and control bindings go through the input layer's
// binding editor. The field of view is not part of apply(): a scene system gives it to the camera
// when a play scene starts.
float clamp01(float v) {
    // std::clamp would hand NaN back, since comparisons with it are false, so NaN is turned into 0
    // first.
    return std::isnan(v) ? 0.0f : std::clamp(v, 0.0f, 1.0f);
}
std::string onOff(bool on) {
    return on ? "ON" : "OFF";
}
}  // namespace

PlayerSettings PlayerSettings::load(const dusk::PrefStore& prefs) {
    PlayerSettings s;
    // save() sets this marker. Without the check, keys that were never written would replace the
    // defaults.
    if (prefs.getInt(keys::kSettingsSaved) != 1) return s;
    s.masterVolume = clamp01(prefs.getFloat(keys::kMasterVolume));
    s.musicVolume = clamp01(prefs.getFloat(keys::kMusicVolume));
    s.effectsVolume = clamp01(prefs.getFloat(keys::kEffectsVolume));
    float fov = prefs.getFloat(keys::kFieldOfView);
    // A stored 120 becomes 90 and a stored 20 becomes 50; NaN falls back to the default of 60.
    s.fieldOfView = std::isnan(fov) ? 60.0f : std::clamp(fov, kMinFieldOfView, kMaxFieldOfView);
    s.invertLook = prefs.getInt(keys::kInvertLook) == 1;
    s.fullScreen = prefs.getInt(keys::kFullScreen) == 1;
    // The key holds "ads off", the reverse of the field, so any value but 1 leaves ads on.
    s.adsOn = prefs.getInt(keys::kAdsOff) != 1;
    const int scale = prefs.getInt(keys::kRenderScale);
    // A stored scale that is not in the list leaves the default of 100 in place.
    for (int known : keys::kRenderScales)
        if (scale == known) s.renderScale = scale;
    return s;
}

// Writes the whole set, so the player's first change also stores the defaults of the settings not
// touched. From then on load() reads the keys, and play scenes take the stored field of view
// instead of their own.
void PlayerSettings::save(dusk::PrefStore& prefs) const {
    prefs.setInt(keys::kSettingsSaved, 1);
    prefs.setFloat(keys::kMasterVolume, masterVolume);
    prefs.setFloat(keys::kMusicVolume, musicVolume);
    prefs.setFloat(keys::kEffectsVolume, effectsVolume);
    prefs.setFloat(keys::kFieldOfView, fieldOfView);
    prefs.setInt(keys::kInvertLook, invertLook ? 1 : 0);
    prefs.setInt(keys::kFullScreen, fullScreen ? 1 : 0);
    prefs.setInt(keys::kAdsOff, adsOn ? 0 : 1);
    prefs.setInt(keys::kRenderScale, renderScale);
}

void PlayerSettings::apply(dusk::Runtime& rt) const {
    dusk::Audio::setMix(masterVolume, musicVolume, effectsVolume);
    // The input layer turns the vertical look round, for the mouse and the sticks alike.
    if (auto* input = rt.context().input()) input->setAxisInverted("Mouse Y", invertLook);
    // The services, the ad presenter and the window may each be absent; the settings that need
    // them are then skipped and the rest still apply.
    if (dusk::Services* s = rt.context().services()) {
        if (s->adPresenter) s->adPresenter->setEnabled(adsOn);
        if (s->window) {
            s->window->setFullScreen(fullScreen);
            // The window takes a fraction: 75 percent is passed as 0.75.
            s->window->setRenderScale(float(renderScale) / 100.0f);
        }
    }
}

void SettingsScreen::fields(dusk::FieldVisitor& v) {
    v("MasterVolume", MasterVolume);
    v("MusicVolume", MusicVolume);
    v("EffectsVolume", EffectsVolume);
    v("LookSensitivity", LookSensitivity);
    v("AimSensitivity", AimSensitivity);
    v("FieldOfView", FieldOfView);
    v("InvertLookValue", InvertLookValue);
    v("FullScreenValue", FullScreenValue);
    v("AdsValue", AdsValue);
    v("FieldOfViewValue", FieldOfViewValue);
    v("RenderScaleValue", RenderScaleValue);
    v("KeyLabels", KeyLabels);
    v("PadLabels", PadLabels);
    v("Pages", Pages);
}

void SettingsScreen::declareMessages(dusk::MessageTable& t) {
    t.on("SetMasterVolume", &SettingsScreen::SetMasterVolume);
    t.on("SetMusicVolume", &SettingsScreen::SetMusicVolume);
    t.on("SetEffectsVolume", &SettingsScreen::SetEffectsVolume);
    t.on("SetLookSensitivity", &SettingsScreen::SetLookSensitivity);
    t.on("SetAimSensitivity", &SettingsScreen::SetAimSensitivity);
    t.on("SetFieldOfView", &SettingsScreen::SetFieldOfView);
    t.on("ToggleInvertLook", &SettingsScreen::ToggleInvertLook);
    t.on("ToggleFullScreen", &SettingsScreen::ToggleFullScreen);
    t.on("ToggleAds", &SettingsScreen::ToggleAds);
    t.on("CycleRenderScale", &SettingsScreen::CycleRenderScale);
    t.on("Close", &SettingsScreen::Close);
    t.on("RebindKey", &SettingsScreen::RebindKey);
    t.on("RebindPad", &SettingsScreen::RebindPad);
}

void SettingsScreen::onEnable() {
    refresh();
}

void SettingsScreen::refresh() {
    dusk::PrefStore& prefs = runtime().prefs();
    const PlayerSettings s = PlayerSettings::load(prefs);
    // While this is set, change() and the sensitivity setters return at once. A change message
    // raised by setValue would otherwise write the store and, through change(), call refresh()
    // again.
    filling_ = true;
    auto set = [](const dusk::Ref<dusk::Slider>& slider, float v) {
        if (dusk::Slider* sl = slider.get()) sl->setValue(v);
    };
    set(MasterVolume, s.masterVolume);
    set(MusicVolume, s.musicVolume);
    set(EffectsVolume, s.effectsVolume);
    // The play scenes' sliders keep these as look x 2 and aim + 0.5; never set reads as
    // the middle of the slider.
    const float look = prefs.getFloat(keys::kNormalSensitivity);
    // These two undo the setters' formulas. A look slider at 0.25 is stored as 0.5 and read back
    // as 0.5 x 0.5 = 0.25; an aim slider at 0.25 is stored as 0.75 and read back as 0.75 - 0.5 =
    // 0.25.
    const float aim = prefs.getFloat(keys::kScopeSensitivity);
    set(LookSensitivity, look == 0.0f ? 0.5f : look * 0.5f);
    set(AimSensitivity, aim == 0.0f ? 0.5f : aim - 0.5f);
    set(FieldOfView, (s.fieldOfView - PlayerSettings::kMinFieldOfView) /
                         (PlayerSettings::kMaxFieldOfView - PlayerSettings::kMinFieldOfView));
    filling_ = false;
    auto label = [](const dusk::Ref<dusk::Text>& t, const std::string& text) {
        if (dusk::Text* l = t.get()) l->text = text;
    };
    label(InvertLookValue, onOff(s.invertLook));
    label(FullScreenValue, onOff(s.fullScreen));
    label(AdsValue, onOff(s.adsOn));
    label(RenderScaleValue, std::to_string(s.renderScale) + "%");
    // Rounded to whole degrees, so 72.6 shows as 73; the two escaped bytes are the degree sign in
    // UTF-8.
    label(FieldOfViewValue, std::to_string(int(std::lround(s.fieldOfView))) + "\xC2\xB0");
    refreshControls();
}

std::string shownControl(std::string_view control, bool pad) {
    // Returning here also guarantees that c[0] exists in the gamepad branch.
    if (control.empty()) return "-";
    std::string c(control);
    // Lower case first, so the table matches whatever the case of the name, and a key's letters
    // after the first of each word come out small.
    for (char& ch : c) ch = char(std::tolower(static_cast<unsigned char>(ch)));
    if (pad) {
        static constexpr std::pair<std::string_view, std::string_view> kPadNames[] = {
            {"a", "A"},
            {"b", "B"},
            {"x", "X"},
            {"y", "Y"},
            {"back", "Back"},
            {"guide", "Guide"},
            {"start", "Start"},
            {"leftstick", "Left stick press"},
            {"rightstick", "Right stick press"},
            {"leftshoulder", "Left shoulder"},
            {"rightshoulder", "Right shoulder"},
            {"lefttrigger", "Left trigger"},
            {"righttrigger", "Right trigger"},
            {"dpup", "D-pad up"},
            {"dpdown", "D-pad down"},
            {"dpleft", "D-pad left"},
            {"dpright", "D-pad right"},
            {"leftx", "Left stick"},
            {"lefty", "Left stick"},
            {"rightx", "Right stick"},
            {"righty", "Right stick"},
            {"misc1", "Share"},
            {"paddle1", "Paddle 1"},
            {"paddle2", "Paddle 2"},
            {"paddle3", "Paddle 3"},
            {"paddle4", "Paddle 4"},
            {"touchpad", "Touchpad"},
        };
        // The whole name must match. Both axes of a stick give the same text, so "leftx" and
        // "lefty" each show "Left stick".
        for (auto [sdl, shown] : kPadNames)
            if (c == sdl) return std::string(shown);
        // A name SDL may add later: its own spelling, with a capital.
        c[0] = char(std::toupper(static_cast<unsigned char>(c[0])));
        return c;
    }
    // Only a space starts a new word: "left shift" becomes "Left Shift", while "a-b" becomes
    // "A-b".
    bool start = true;
    for (char& ch : c) {
        if (start) ch = char(std::toupper(static_cast<unsigned char>(ch)));
        start = ch == ' ';
    }
    return c;
}

void SettingsScreen::refreshControls() {
    dusk::Input* input = runtime().context().input();
    dusk::BindingEditor* editor = input ? input->bindingEditor() : nullptr;
    for (std::size_t row = 0; row < std::size(kActions); ++row)
        for (bool pad : {false, true}) {
            auto& labels = pad ? PadLabels : KeyLabels;
            // The label lists come from the scene and may be shorter than kActions or hold empty
            // references; such rows are skipped.
            dusk::Text* t = row < labels.size() ? labels[row].get() : nullptr;
            if (!t) continue;
            using D = dusk::BindingEditor::Device;
            t->text = editor ? shownControl(editor->controlFor(pad ? D::Gamepad : D::Keyboard,
                                                               kActions[row].button),
                                            pad)
                             : "-";
        }
}

// Shows a prompt in the row's label and asks the editor for the next control pressed on that
// device. The binding changes later, in the callback, which also replaces the prompt.
void SettingsScreen::rebind(std::int32_t row, bool pad) {
    dusk::Input* input = runtime().context().input();
    dusk::BindingEditor* editor = input ? input->bindingEditor() : nullptr;
    // The row comes in with a message, so it is checked before it indexes kActions; with nine
    // actions, rows 0 to 8 are valid.
    if (!editor || row < 0 || row >= std::int32_t(std::size(kActions))) {
        dusk::Log::warning("Settings: no bindings to change here");
        return;
    }
    auto& labels = pad ? PadLabels : KeyLabels;
    if (std::size_t(row) < labels.size())
        if (dusk::Text* t = labels[std::size_t(row)].get())
            t->text = pad ? "PRESS A BUTTON" : "PRESS A KEY";
    // The screen may be gone when the key comes.
    dusk::Ref<SettingsScreen> self(this);
    const auto device =
        pad ? dusk::BindingEditor::Device::Gamepad : dusk::BindingEditor::Device::Keyboard;
    // The callback holds the editor as a plain pointer, so the editor must still exist when it
    // runs. The screen is held by Ref, and the new binding is made even when the screen has gone.
    editor->capture(device, [self, editor, device, row](std::string control) {
        // An empty control leaves the binding as it was; the refresh below then puts the old name
        // back over the prompt.
        if (!control.empty()) editor->rebind(device, kActions[row].button, control);
        if (SettingsScreen* s = self.get()) s->refreshControls();
    });
}

void SettingsScreen::RebindKey(std::int32_t row) {
    rebind(row, false);
}

void SettingsScreen::RebindPad(std::int32_t row) {
    rebind(row, true);
}

// The common path of the volume, field of view, toggle and render scale messages. `edit` is a
// plain function pointer, so the lambdas passed in cannot capture, and the slider's value has to
// travel as `v`. The toggles pass 0 and ignore it.
void SettingsScreen::change(void (*edit)(PlayerSettings&, float), float v) {
    if (filling_) return;
    dusk::PrefStore& prefs = runtime().prefs();
    // Starts from the store rather than from the widgets, so the fields that `edit` leaves alone
    // keep their stored values.
    PlayerSettings s = PlayerSettings::load(prefs);
    edit(s, std::isnan(v) ? 0.0f : v);
    s.save(prefs);
    s.apply(runtime());
    // Redraws from what was saved, so a clamped value shows as it was stored.
    refresh();
}

void SettingsScreen::SetMasterVolume(float v) {
    change([](PlayerSettings& s, float x) { s.masterVolume = clamp01(x); }, v);
}
void SettingsScreen::SetMusicVolume(float v) {
    change([](PlayerSettings& s, float x) { s.musicVolume = clamp01(x); }, v);
}
void SettingsScreen::SetEffectsVolume(float v) {
    change([](PlayerSettings& s, float x) { s.effectsVolume = clamp01(x); }, v);
}
void SettingsScreen::SetFieldOfView(float v) {
    change(
        [](PlayerSettings& s, float x) {
            // Maps the slider's 0..1 onto 50..90 degrees: 0.25 gives 50 + 0.25 x 40 = 60.
            // refresh() does the reverse, (60 - 50) / 40 = 0.25.
            s.fieldOfView =
                PlayerSettings::kMinFieldOfView +
                clamp01(x) * (PlayerSettings::kMaxFieldOfView - PlayerSettings::kMinFieldOfView);
        },
        v);
}
void SettingsScreen::ToggleInvertLook() {
    change([](PlayerSettings& s, float) { s.invertLook = !s.invertLook; }, 0.0f);
}
void SettingsScreen::ToggleFullScreen() {
    change([](PlayerSettings& s, float) { s.fullScreen = !s.fullScreen; }, 0.0f);
}
void SettingsScreen::ToggleAds() {
    change([](PlayerSettings& s, float) { s.adsOn = !s.adsOn; }, 0.0f);
}
void SettingsScreen::CycleRenderScale() {
    change(
        [](PlayerSettings& s, float) {
            const auto& all = keys::kRenderScales;
            const auto* at = std::find(std::begin(all), std::end(all), s.renderScale);
            // Goes back to the first entry after the last one, and also when the current scale is
            // not in the list. The order of the list is the order of the button: 100, 75, 50, 100.
            s.renderScale = (at == std::end(all) || at + 1 == std::end(all)) ? all[0] : at[1];
        },
        0.0f);
}

void SettingsScreen::SetLookSensitivity(float v) {
    if (filling_) return;
    // Stored as 0 to 2. This key is not part of PlayerSettings, so writing it does not set the
    // marker that load() checks.
    runtime().prefs().setFloat(keys::kNormalSensitivity, clamp01(v) * 2.0f);
}

void SettingsScreen::SetAimSensitivity(float v) {
    if (filling_) return;
    // Stored as 0.5 to 1.5, which never meets the 0 that refresh() takes for "never set".
    runtime().prefs().setFloat(keys::kScopeSensitivity, clamp01(v) + 0.5f);
}

void SettingsScreen::Close() {
    // There is nothing to save here, since each setter has already written its change.
    show(gameObject(), false);
}

// Closes at most one page per call, the first active one in the order of Pages. The result tells
// the caller whether the back press was used up or should close the settings themselves.
bool SettingsScreen::closePage() {
    for (const ObjectRef& page : Pages)
        if (dusk::GameObject* p = page.get(); p && p->activeSelf()) {
            show(p, false);
            return true;
        }
    return false;
}

void applyStoredSettings(dusk::Runtime& rt) {
    // Ads and the window are reached through the services, so a call made before those exist would
    // skip them without notice.
    PlayerSettings::load(rt.prefs()).apply(rt);
}

namespace {
// Gives each play scene's main camera the stored field of view as the scene starts.
class ViewSettingsSystem final : public dusk::SceneSystem {
  public:
    explicit ViewSettingsSystem(dusk::Scene& scene) : scene_(scene) {}
    // Runs once the scene has its camera's own values, and only then: a field of view changed
    // during play reaches the camera at the next start of a play scene.
    void sceneStarted() override {
        const SceneRole role = sceneRole(scene_.name());
        // Scenes in other roles, such as menus, keep the view they were made with.
        if (role != SceneRole::StoryMission && role != SceneRole::TeamBattle) return;
        dusk::Runtime* rt = scene_.runtime();
        // Until the player chose one, each scene keeps the field of view it was made with.
        if (!rt || rt->prefs().getInt(keys::kSettingsSaved) != 1) return;
        const PlayerSettings s = PlayerSettings::load(rt->prefs());
        if (dusk::GameObject* cam = rt->mainCamera())
            if (auto* c = cam->getComponent<dusk::Camera>()) c->fieldOfView = s.fieldOfView;
    }

  private:
    dusk::Scene& scene_;
};
}  // namespace

void registerSettingsSystem() {
    // A second call would register a second factory, and scenes would then be given the system
    // twice.
    static bool done = false;
    if (done) return;
    done = true;
    dusk::Scene::registerSystemFactory([](dusk::Scene& s) {
        s.addSystem(typeid(ViewSettingsSystem), std::make_unique<ViewSettingsSystem>(s));
    });
}

}  // namespace duskline
