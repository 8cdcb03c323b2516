// The runtime: time, the frame loop, scenes and their loading, object lookups, deferred
// destruction, sequences and repeating calls. It owns the context (context.h) through which
// the game reaches it and the parts the app installs: prefs, random, assets, input, audio
// output, services.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "engine/core/assets.h"
#include "engine/core/component.h"
#include "engine/core/context.h"
#include "engine/core/game_object.h"
#include "engine/core/scene.h"
#include "engine/core/sequence.h"

namespace dusk {

class PrefStore;
class Random;
class SceneBuilder;

struct Time {
    float timeScale = 1.0f;
    float deltaTime = 0.0f;           // scaled step of this frame
    float unscaledDeltaTime = 0.0f;   // real step of this frame
    double time = 0.0;                // scaled seconds since the runtime started
    double timeSinceLevelLoad = 0.0;  // scaled seconds since the active scene was switched in
    double unscaledTime = 0.0;        // real seconds since the runtime started
    double fixedTime = 0.0;           // scaled time of the last fixed step
    float fixedDeltaTime = 0.02f;
    float maximumDeltaTime = 1.0f / 3.0f;  // longer real steps are cut to this
    std::uint64_t frameCount = 0;
};

// Progress of a background scene load: 0 to 0.9 while the scene is read and built, then 1
// once it is switched in. A load that failed stays below 1 and reports `failed`.
class LoadOperation {
  public:
    float progress() const { return progress_; }
    bool isDone() const { return done_; }
    bool failed() const { return failed_; }
    const std::string& sceneName() const { return scene_; }

  private:
    friend class Runtime;
    std::string scene_;
    float progress_ = 0.0f;
    bool done_ = false;
    bool failed_ = false;
};

struct RuntimeConfig {
    std::filesystem::path assetsDir;     // scenes/ and prefabs/ live here
    std::filesystem::path dataDir;       // player data: prefs, save file, events
    std::vector<std::string> sceneList;  // build order
    std::uint64_t seed = 1;
};

class Runtime {
  public:
    explicit Runtime(RuntimeConfig config);
    ~Runtime();
    Runtime(const Runtime&) = delete;
    Runtime& operator=(const Runtime&) = delete;

    // The runtime of this process (the first one made while none was). Only for the engine's
    // entry points that have no object to ask: a component or object not yet in a scene of a
    // runtime (being made or copied), and records read from JSON outside a scene file. Everything
    // else, the game included, goes through the context of its object. current() with no runtime is
    // a fatal check.
    static Runtime& current();
    static Runtime* currentOrNull();

    // What the game reaches through its objects; see context.h.
    Context& context() { return context_; }
    const Context& context() const { return context_; }

    const RuntimeConfig& config() const { return config_; }

    // One frame of `realStep` seconds, in the order written in component.h.
    void frame(float realStep);
    // Runs frames of `step` until `seconds` of real time have passed (headless, tests).
    void runFor(double seconds, float step = 1.0f / 60.0f);
    void runFrames(int frames, float step = 1.0f / 60.0f);

    Time& time() { return time_; }
    const Time& time() const { return time_; }

    // Scenes. Loads switch in at the start of the next frame; a scene that fails to load
    // leaves the current one running and logs one error naming the file, object and field.
    const std::vector<std::string>& sceneList() const { return config_.sceneList; }
    int sceneIndex(std::string_view name) const;  // -1 when not in the list
    Scene* activeScene() const { return active_.get(); }
    bool loadScene(std::string_view name);
    bool loadScene(int buildIndex);
    std::shared_ptr<LoadOperation> loadSceneAsync(std::string_view name);
    std::shared_ptr<LoadOperation> loadSceneAsync(int buildIndex);
    // Makes an empty scene active at once (tests, tools). Called during a frame, both wait
    // for the start of the next frame, like loadScene.
    Scene& createEmptyScene(std::string name);
    // Builds a scene from its file right now and switches it in (tests, tools); false with
    // the error logged when the file is broken.
    bool loadSceneNow(std::string_view name);
    Scene& persistentScene() { return *persistent_; }
    void dontDestroyOnLoad(GameObject* obj);

    // Objects.
    GameObject* createObject(std::string name, GameObject* parent = nullptr);
    // Deep copy; references inside the copy that pointed into the template point into the
    // copy. Set-up runs at once when the copy is active.
    GameObject* instantiate(const GameObject& original, GameObject* parent = nullptr);
    GameObject* instantiate(const GameObject& original, const glm::vec3& position,
                            const glm::quat& rotation, GameObject* parent = nullptr);
    void destroy(GameObject* obj);
    void destroy(GameObject* obj, float delay);

    // Lookups over live objects that are active in the hierarchy: the active scene, then the
    // persistent ones; the first in tree order wins.
    GameObject* find(std::string_view name) const;
    GameObject* findWithTag(std::string_view tag) const;
    std::vector<GameObject*> findAllWithTag(std::string_view tag) const;
    // The live behaviours of type T (see live_list.h), in no particular order. The first
    // call for a type walks the tree once; after that the list keeps itself.
    template <class T>
    const LiveList<T>& liveList() const {
        static_assert(std::is_base_of_v<Behaviour, T>, "live lists hold behaviours");
        auto& slot = liveLists_[std::type_index(typeid(T))];
        if (!slot) {
            slot = std::make_unique<LiveList<T>>();
            fillLiveList(*slot);
        }
        return static_cast<const LiveList<T>&>(*slot);
    }
    // The live behaviours of type T in tree order: the live list, put in order again only
    // when it or the tree's order changed. The list is valid until then.
    template <class T>
    const std::vector<T*>& objectsOfType() const {
        const LiveList<T>& live = liveList<T>();
        auto& slot = typeCache_[std::type_index(typeid(T))];
        if (!slot) slot = std::make_unique<TypeList<T>>();
        auto& list = static_cast<TypeList<T>&>(*slot);
        if (list.tree != treeVersion_ || list.changes != live.changes()) {
            list.all.clear();
            if (live.size() == 1) {
                list.all.push_back(live[0]);
            } else if (!live.empty()) {
                // The walk stops once it has met every member.
                forEachActiveObject([&](GameObject& o) {
                    for (auto& c : o.components())
                        if (c->isBehaviour() && static_cast<Behaviour&>(*c).enabledCalled_)
                            if (auto* t = dynamic_cast<T*>(c.get())) list.all.push_back(t);
                    return list.all.size() < live.size();
                });
            }
            list.tree = treeVersion_;
            list.changes = live.changes();
        }
        return list.all;
    }
    template <class T>
    T* findObjectOfType() const {
        const auto& all = objectsOfType<T>();
        return all.empty() ? nullptr : all.front();
    }
    template <class T>
    std::vector<T*> findObjectsOfType() const {
        return objectsOfType<T>();
    }
    // Visits live objects active in the hierarchy in tree order until `fn` returns false.
    void forEachActiveObject(const std::function<bool(GameObject&)>& fn) const;
    // The object tagged "MainCamera".
    GameObject* mainCamera() const { return findWithTag("MainCamera"); }

    // Parts the runtime owns (also reached through the context).
    PrefStore& prefs() { return *prefs_; }
    Random& random() { return *random_; }
    AssetDatabase& assets() { return *assets_; }

    // Hooks of the app and of device layers into the frame: steps 0, 8 and 10 of the order
    // written in component.h.
    enum class Stage { BeginFrame, Render, EndFrame };
    void addFrameHook(Stage stage, std::function<void()> fn);

    // Set by a quit request; the app's loop ends when it is set.
    bool quitRequested() const { return quitRequested_; }
    void requestQuit() { quitRequested_ = true; }

    // --- engine internals used by behaviours and objects ---
    SequenceId startSequence(Behaviour& owner, Sequence seq);
    void stopSequence(SequenceId id);
    void stopSequences(const Behaviour& owner);
    std::uint64_t addCall(Behaviour& owner, std::function<void()> fn, float delay, float period);
    void cancelCall(std::uint64_t id);
    void cancelCalls(const Behaviour& owner);
    bool hasCalls(const Behaviour& owner) const;
    // Behaviour `b` went live: it joins the live lists of its type.
    void liveJoin(Behaviour& b);
    // The structure of the live tree changed: the per-frame order is rebuilt.
    void markOrderDirty() {
        orderDirty_ = true;
        ++treeVersion_;
    }
    void notifyActivity(GameObject& obj, bool active);
    // The tag index: every object of this runtime's live scenes under its tag (but for the
    // default "Untagged"). Objects keep it up to date themselves (on a new tag, entering or
    // leaving a live scene, destruction).
    void indexTag(GameObject& obj);
    void unindexTag(GameObject& obj, std::string_view tag);
    // Counts for tests and benchmarks.
    std::size_t runningSequences() const;

  private:
    template <class Fn>
    void walkActive(Fn&& fn) const;
    // Whether `a` comes before `b` in the order lookups go: the active scene, then the
    // persistent one, each in tree order.
    bool precedes(const GameObject& a, const GameObject& b) const;
    void switchInPending();
    void runFixedSteps();
    void rebuildOrder();
    void runCalls();
    void runSequences();
    // Sets a new wait's end by this runtime's clock (see WaitState).
    void anchorWait(WaitState& w) const;
    void flushDestroyed();
    void destroyNow(GameObject* obj);
    std::string sceneFile(std::string_view name) const;
    void activate(std::unique_ptr<Scene> scene);

    RuntimeConfig config_;
    Time time_;
    std::unique_ptr<Scene> active_;
    std::unique_ptr<Scene> persistent_;
    std::unique_ptr<PrefStore> prefs_;
    std::unique_ptr<Random> random_;
    std::unique_ptr<AssetDatabase> assets_;
    Context context_{*this};
    struct TagHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const {
            return std::hash<std::string_view>{}(s);
        }
    };
    struct TagList {
        std::vector<GameObject*> objects;
        std::uint64_t sortedAt = 0;  // tree version the list is in lookup order for; 0: none
    };
    // Sorted lazily by the lookups, which are const.
    mutable std::unordered_map<std::string, TagList, TagHash, std::equal_to<>> tagIndex_;
    // Counts changes of the tree's order (creation, re-parenting, new components,
    // destruction, switches); cached lookups in tree order are valid for one count.
    std::uint64_t treeVersion_ = 1;
    struct TypeListBase {
        virtual ~TypeListBase() = default;
        std::uint64_t tree = 0, changes = 0;
    };
    template <class T>
    struct TypeList final : TypeListBase {
        std::vector<T*> all;
    };
    mutable std::unordered_map<std::type_index, std::unique_ptr<TypeListBase>> typeCache_;
    // Live lists by the type asked for, in the order they were made.
    mutable std::unordered_map<std::type_index, std::unique_ptr<LiveListBase>> liveLists_;
    mutable std::vector<LiveListBase*> liveListOrder_;
    // For each concrete behaviour type, the lists it belongs in (of the first `checked`).
    struct LiveMatch {
        std::vector<LiveListBase*> lists;
        std::size_t checked = 0;
    };
    mutable std::unordered_map<std::type_index, LiveMatch> liveMatches_;
    const std::vector<LiveListBase*>& liveListsOf(Behaviour& b) const;
    void fillLiveList(LiveListBase& list) const;
    const std::vector<GameObject*>* sortedTagList(std::string_view tag) const;
    std::vector<std::pair<Stage, std::function<void()>>> hooks_;

    struct PendingLoad;
    std::unique_ptr<PendingLoad> pending_;

    std::vector<Behaviour*> order_;
    bool orderDirty_ = true;
    double fixedAccumulator_ = 0.0;

    struct SequenceEntry;
    std::vector<std::unique_ptr<SequenceEntry>> sequences_;
    SequenceId nextSequenceId_ = 1;
    bool runningSequence_ = false;

    struct CallEntry;
    std::vector<CallEntry> calls_;
    std::uint64_t nextCallId_ = 1;

    std::vector<Handle> destroyQueue_;
    struct DelayedDestroy {
        Handle object;
        double at;
    };
    std::vector<DelayedDestroy> delayedDestroys_;

    bool quitRequested_ = false;
    bool inFrame_ = false;
};

// A find by name for callers that ask again and again (per event, per frame): the object
// found last time is the answer, without a walk, while it lives in this runtime's live
// scenes, keeps its name and stays active in the hierarchy; otherwise it is found anew.
class NamedLookup {
  public:
    explicit NamedLookup(std::string name) : name_(std::move(name)) {}
    GameObject* get(const Runtime& rt);

  private:
    std::string name_;
    Ref<GameObject> last_;
};

}  // namespace dusk
