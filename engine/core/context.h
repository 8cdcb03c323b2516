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
// engine/services/services.h, engine/ai/soldier.h. A part nobody installed reads as nullptr:
// engine tests and tools run without input, sound, services or soldier hooks, and the game
// code does without them. Parts the game makes for each runtime (its soldier hooks) come
// from installers it registers at start-up and are kept here as long as the runtime lives.
//
// Beside the parts the context holds the one piece of state that belongs to a runtime and
// to no object: the mark of the hit being delivered (engine/core/hit.h).
#pragma once

#include <functional>
#include <glm/vec3.hpp>
#include <memory>
#include <vector>

namespace dusk {

class AssetDatabase;
class AudioBackend;
class Input;
class PrefStore;
class Random;
class Runtime;
class SoldierHooks;
struct Services;
struct Time;

// Who the hit being delivered belongs to (see engine/core/hit.h).
enum class HitSource { Unmarked, Player };

// Where the hit being delivered struck and how it pushes: a bullet at its point, or a blast
// from its centre that pushes a whole body. `impulse` is in newton-seconds, world axes.
struct HitImpact {
    enum class Kind { None, Point, Blast };
    Kind kind = Kind::None;
    glm::vec3 point{0.0f};
    glm::vec3 impulse{0.0f};
};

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

    // The game's side of the soldiers (engine/ai/soldier.h); nullptr: soldiers run without.
    SoldierHooks* soldierHooks() const { return soldierHooks_; }
    void setSoldierHooks(SoldierHooks* hooks) { soldierHooks_ = hooks; }

    // The mark of the "Damage1" being delivered now: set by the firer around its delivery
    // (sendHit), read by the receiving handler; Unmarked outside a delivery.
    HitSource hitSource() const { return hitSource_; }
    void setHitSource(HitSource source) { hitSource_ = source; }
    // Where that hit struck, set with the mark; Kind::None outside a delivery.
    const HitImpact& hitImpact() const { return hitImpact_; }
    void setHitImpact(const HitImpact& impact) { hitImpact_ = impact; }

    // Set-up run on the context of every runtime made from now on, in the order registered
    // (the game installs its soldier hooks this way). Registered once at start-up, like the
    // components; a runtime made earlier is not touched.
    using Installer = std::function<void(Context&)>;
    static void registerInstaller(Installer installer);
    // Runs the registered installers on this context (the runtime does, when it is made).
    void runInstallers();
    // Keeps a part an installer made alive as long as this context's runtime; parts go in
    // the reverse order of keeping, after the runtime's scenes.
    void keep(std::shared_ptr<void> part) { kept_.push_back(std::move(part)); }

    ~Context();

  private:
    Runtime* runtime_;
    Input* input_ = nullptr;
    AudioBackend* audio_ = nullptr;
    Services* services_ = nullptr;
    SoldierHooks* soldierHooks_ = nullptr;
    HitSource hitSource_ = HitSource::Unmarked;
    HitImpact hitImpact_;
    std::vector<std::shared_ptr<void>> kept_;
};

}  // namespace dusk
