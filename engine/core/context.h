// The game's one way to everything outside its own objects: the runtime (scenes, objects,
// time), the preference store, the random source, the assets, and what the app installs on
// top: device input, the audio output and the outside services (ads, usage statistics,
// links, quit). Behaviours reach it through `context()` on their component or object, so a
// reader sees every outside dependency here, and a test builds a runtime, installs its
// doubles in the runtime's context and runs the game code headless against them.
//
// Layering: engine/core depends on no other engine folder. The installed parts are only
// named here (forward declarations); the runtime owns its context and the app or the test
// installs the parts, which must outlive the runtime or be uninstalled first. Code that uses
// one includes its header: engine/input/input.h, engine/audio/audio_backend.h,
// engine/services/services.h. A part nobody installed reads as nullptr: engine tests and
// tools run without input, sound or services, and the game code does without them.
#pragma once

namespace dusk {

class AssetDatabase;
class AudioBackend;
class Input;
class PrefStore;
class Random;
class Runtime;
struct Services;
struct Time;

class Context {
  public:
    explicit Context(Runtime& runtime) : runtime_(&runtime) {}
    Context(const Context&) = delete;
    Context& operator=(const Context&) = delete;

    Runtime& runtime() const { return *runtime_; }
    Time& time() const;
    PrefStore& prefs() const;
    Random& random() const;
    AssetDatabase& assets() const;

    // Installed by the app or a test; nullptr when there is none.
    Input* input() const { return input_; }
    AudioBackend* audioBackend() const { return audio_; }
    Services* services() const { return services_; }

    void setInput(Input* input) { input_ = input; }
    void setAudioBackend(AudioBackend* audio) { audio_ = audio; }
    void setServices(Services* services) { services_ = services; }

  private:
    Runtime* runtime_;
    Input* input_ = nullptr;
    AudioBackend* audio_ = nullptr;
    Services* services_ = nullptr;
};

}  // namespace dusk
