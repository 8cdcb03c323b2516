// The runtime: the frame loop, scene switching, sequences, calls and deferred destruction.
#include "engine/core/runtime.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <unordered_map>
#include <unordered_set>

#include "engine/core/check.h"
#include "engine/core/files.h"
#include "engine/core/log.h"
#include "engine/core/prefs.h"
#include "engine/core/profile.h"
#include "engine/core/random.h"
#include "engine/core/scene_file.h"

namespace dusk {
namespace {
Runtime* g_current = nullptr;
// Scaled time is summed from float steps; a due time this close counts as reached.
constexpr double kTimeEpsilon = 1e-6;
// Objects built per frame by a background load.
constexpr int kAsyncBudget = 64;
// Fixed steps one frame may run (1 s of scaled time at the default step).
constexpr int kMaxFixedSteps = 50;
}  // namespace

struct Runtime::PendingLoad {
    std::unique_ptr<Scene> scene;
    std::unique_ptr<SceneBuilder> builder;
    std::shared_ptr<LoadOperation> op;
    std::string file;
    bool async = false;
    bool built = false;
};

struct Runtime::SequenceEntry {
    SequenceId id = 0;
    Behaviour* owner = nullptr;
    Handle ownerHandle;
    Sequence::Handle coro;
    bool running = false;
    bool dead = false;
};

struct Runtime::CallEntry {
    std::uint64_t id = 0;
    Behaviour* owner = nullptr;
    Handle ownerHandle;
    std::function<void()> fn;
    double due = 0;
    float period = -1.0f;  // < 0: a single delayed call
    bool dead = false;
};

Runtime::Runtime(RuntimeConfig config) : config_(std::move(config)) {
    // A second runtime works through its own context; the process's stays the first.
    if (DUSK_CHECK(!g_current, "only one runtime at a time")) g_current = this;
    persistent_ = std::make_unique<Scene>("DontDestroyOnLoad", -1, this);
    persistent_->live_ = true;
    random_ = std::make_unique<Random>(config_.seed);
    assets_ = std::make_unique<AssetDatabase>(config_.assetsDir);
    prefs_ = std::make_unique<PrefStore>();
    if (!config_.dataDir.empty()) {
        std::error_code ec;
        std::filesystem::create_directories(config_.dataDir, ec);
        if (ec)
            Log::error("Can not create the data folder " + config_.dataDir.string() + ": " +
                       ec.message());
        removeStaleTempFiles(config_.dataDir);
        prefs_->open(config_.dataDir / "prefs.txt");
    }
    context_.runInstallers();
}

Runtime::~Runtime() {
    // Stop sequences first: their frames may refer to behaviours that go with the scenes.
    for (auto& s : sequences_)
        if (s->coro && !s->running) {
            s->coro.destroy();
            s->coro = {};
        }
    sequences_.clear();
    calls_.clear();
    pending_.reset();
    active_.reset();
    persistent_.reset();
    if (!config_.dataDir.empty()) prefs_->flushIfChanged();
    if (g_current == this) g_current = nullptr;
}

Runtime& Runtime::current() {
    // Nothing to hand back and no caller that could refuse: a fatal check.
    if (!DUSK_CHECK(g_current, "a runtime exists")) std::abort();
    return *g_current;
}

Runtime* Runtime::currentOrNull() {
    return g_current;
}

// ---------------------------------------------------------------- frame

void Runtime::frame(float realStep) {
    // A frame run from inside a frame (a behaviour calling runFor) would run every pass
    // re-entrantly over lists the outer frame is walking.
    if (!DUSK_CHECK(!inFrame_, "a frame does not run inside another frame")) return;
    // A switch asked for while behaviours of the old scene are on the stack waits for the
    // start of the next frame (see createEmptyScene and loadSceneNow).
    struct InFrame {
        bool& flag;
        explicit InFrame(bool& f) : flag(f) { flag = true; }
        ~InFrame() { flag = false; }
    } inFrame(inFrame_);
    {
        ProfileScope p(ProfileSection::Input);
        for (auto& [stage, fn] : hooks_)
            if (stage == Stage::BeginFrame) fn();
    }

    // 1. scene switch
    switchInPending();

    // 2. time
    float real = std::clamp(realStep, 0.0f, time_.maximumDeltaTime);
    time_.unscaledDeltaTime = real;
    time_.unscaledTime += real;
    time_.deltaTime = real * std::max(0.0f, time_.timeScale);
    time_.time += time_.deltaTime;
    time_.timeSinceLevelLoad += time_.deltaTime;
    ++time_.frameCount;

    // 3. fixed steps
    runFixedSteps();

    // 4. start, then update
    if (orderDirty_) rebuildOrder();
    const std::size_t n = order_.size();
    std::optional<ProfileScope> behaviours(std::in_place, ProfileSection::Behaviours);
    for (std::size_t i = 0; i < n; ++i) {
        Behaviour* b = order_[i];
        // Never awoken: never active, so nothing to start, and no walk up its parents (the
        // guns a level does not use hold many of these).
        if (b->started_ || !b->awoken_ || !b->isActiveAndEnabled()) continue;
        b->started_ = true;
        b->start();
    }
    for (std::size_t i = 0; i < n; ++i) {
        Behaviour* b = order_[i];
        if ((b->callbackMask() & kUpdate) && b->started_ && b->isActiveAndEnabled()) b->update();
    }

    // 5. repeating and delayed calls
    runCalls();
    // 6. timed sequences
    {
        ProfileScope p(ProfileSection::Sequences);
        runSequences();
    }

    // 7. late update (same order as this frame's update pass)
    for (std::size_t i = 0; i < n; ++i) {
        Behaviour* b = order_[i];
        if ((b->callbackMask() & kLateUpdate) && b->started_ && b->isActiveAndEnabled())
            b->lateUpdate();
    }
    behaviours.reset();

    // 8. render
    {
        ProfileScope p(ProfileSection::RenderCpu);
        for (auto& [stage, fn] : hooks_)
            if (stage == Stage::Render) fn();
    }

    // 9. destruction, prefs
    flushDestroyed();
    if (!config_.dataDir.empty()) prefs_->flushIfChanged();
    for (auto& [stage, fn] : hooks_)
        if (stage == Stage::EndFrame) fn();
}

void Runtime::runFor(double seconds, float step) {
    if (!DUSK_CHECK(step > 0.0f, "runFor needs a positive step, or it never ends")) return;
    // Refused frames would not advance the clock: the loop would never end.
    if (!DUSK_CHECK(!inFrame_, "a frame does not run inside another frame")) return;
    double end = time_.unscaledTime + seconds - kTimeEpsilon;
    while (time_.unscaledTime < end && !quitRequested_) frame(step);
}

void Runtime::runFrames(int frames, float step) {
    if (!DUSK_CHECK(!inFrame_, "a frame does not run inside another frame")) return;
    for (int i = 0; i < frames && !quitRequested_; ++i) frame(step);
}

void Runtime::runFixedSteps() {
    fixedAccumulator_ += time_.deltaTime;
    const double dt = time_.fixedDeltaTime;
    int steps = 0;
    while (fixedAccumulator_ + kTimeEpsilon >= dt && steps++ < kMaxFixedSteps) {
        fixedAccumulator_ -= dt;
        time_.fixedTime += dt;
        if (orderDirty_) rebuildOrder();
        const std::size_t n = order_.size();
        {
            ProfileScope p(ProfileSection::Behaviours);
            for (std::size_t i = 0; i < n; ++i) {
                Behaviour* b = order_[i];
                if ((b->callbackMask() & kFixedUpdate) && b->started_ && b->isActiveAndEnabled())
                    b->fixedUpdate();
            }
        }
        // Scene systems are the physics step; the soldiers' navigation marks itself as AI.
        ProfileScope p(ProfileSection::Physics);
        if (active_)
            active_->forEachSystem([&](SceneSystem& s) { s.fixedStep(time_.fixedDeltaTime); });
        persistent_->forEachSystem([&](SceneSystem& s) { s.fixedStep(time_.fixedDeltaTime); });
    }
    // Past the cap the backlog is dropped: carried over, it would make every later frame
    // run the cap too, long after the slow stretch that caused it.
    if (fixedAccumulator_ < 0 || fixedAccumulator_ + kTimeEpsilon >= dt) fixedAccumulator_ = 0;
}

void Runtime::rebuildOrder() {
    order_.clear();
    auto walk = [&](auto&& self, GameObject& o) -> void {
        for (auto& c : o.components_)
            if (c->isBehaviour()) order_.push_back(static_cast<Behaviour*>(c.get()));
        for (auto& ch : o.children_) self(self, *ch);
    };
    if (active_)
        for (auto& r : active_->roots_) walk(walk, *r);
    for (auto& r : persistent_->roots_) walk(walk, *r);
    orderDirty_ = false;
}

template <class Fn>
void Runtime::walkActive(Fn&& fn) const {
    bool go = true;
    auto walk = [&](auto&& self, GameObject& o) -> void {
        if (!go || !o.activeSelf_) return;
        if (!fn(o)) {
            go = false;
            return;
        }
        for (auto& ch : o.children_) self(self, *ch);
    };
    if (active_)
        for (auto& r : active_->roots_) walk(walk, *r);
    for (auto& r : persistent_->roots_) walk(walk, *r);
}

// ---------------------------------------------------------------- lookups

void Runtime::forEachActiveObject(const std::function<bool(GameObject&)>& fn) const {
    walkActive(fn);
}

GameObject* Runtime::find(std::string_view name) const {
    GameObject* found = nullptr;
    walkActive([&](GameObject& o) {
        if (o.name == name) found = &o;
        return found == nullptr;
    });
    return found;
}

GameObject* NamedLookup::get(const Runtime& rt) {
    GameObject* o = last_.get();
    const bool still = o && o->name == name_ && o->scene() && o->scene()->live() &&
                       o->scene()->runtime() == &rt && o->activeInHierarchy();
    if (still) return o;
    o = rt.find(name_);
    last_ = o;
    return o;
}

namespace {
// Most objects carry the default tag, and nobody looks for it: keeping them out of the index
// keeps destroying a big scene linear. A find of this tag walks the tree instead.
constexpr std::string_view kUntagged = "Untagged";
}  // namespace

void Runtime::indexTag(GameObject& obj) {
    obj.tagIndexedIn_ = this;
    if (obj.tag == kUntagged) return;
    auto it = tagIndex_.find(obj.tag.str());
    if (it == tagIndex_.end()) it = tagIndex_.emplace(obj.tag.str(), TagList{}).first;
    it->second.objects.push_back(&obj);
    it->second.sortedAt = 0;
}

void Runtime::unindexTag(GameObject& obj, std::string_view tag) {
    obj.tagIndexedIn_ = nullptr;
    if (tag == kUntagged) return;
    auto it = tagIndex_.find(tag);
    if (!DUSK_CHECK(it != tagIndex_.end(), "an indexed object is in its tag's list")) return;
    auto& list = it->second.objects;
    auto at = std::find(list.begin(), list.end(), &obj);
    if (!DUSK_CHECK(at != list.end(), "an indexed object is in its tag's list")) return;
    list.erase(at);  // keeps the rest in order
}

namespace {
int depthOf(const GameObject* o) {
    int d = 0;
    for (; o->parent(); o = o->parent()) ++d;
    return d;
}
}  // namespace

bool Runtime::precedes(const GameObject& a, const GameObject& b) const {
    const bool aFirst = a.scene_ == active_.get(), bFirst = b.scene_ == active_.get();
    if (aFirst != bFirst) return aFirst;
    // Up to the level below the common ancestor; an ancestor comes before its subtree.
    const GameObject *x = &a, *y = &b;
    const int depthA = depthOf(x), depthB = depthOf(y);
    for (int d = depthA; d > depthB; --d) x = x->parent_;
    for (int d = depthB; d > depthA; --d) y = y->parent_;
    if (x == y) return depthA < depthB;  // `a` is `b`'s ancestor (or `b` itself: false)
    while (x->parent_ != y->parent_) {
        x = x->parent_;
        y = y->parent_;
    }
    // Siblings: whichever comes first in its parent's children or the scene's roots.
    auto first = [&](const auto& list) {
        for (auto& o : list) {
            if (o.get() == x) return true;
            if (o.get() == y) return false;
        }
        return false;
    };
    if (x->parent_) return first(x->parent_->children_);
    return x->scene_ ? first(x->scene_->roots_) : false;
}

const std::vector<GameObject*>* Runtime::sortedTagList(std::string_view tag) const {
    auto it = tagIndex_.find(tag);
    if (it == tagIndex_.end()) return nullptr;
    TagList& list = it->second;
    if (list.sortedAt != treeVersion_) {
        std::sort(list.objects.begin(), list.objects.end(),
                  [this](GameObject* a, GameObject* b) { return precedes(*a, *b); });
        list.sortedAt = treeVersion_;
    }
    return &list.objects;
}

GameObject* Runtime::findWithTag(std::string_view tag) const {
    if (tag == kUntagged) {
        GameObject* found = nullptr;
        walkActive([&](GameObject& o) {
            if (o.tag == tag) found = &o;
            return found == nullptr;
        });
        return found;
    }
    if (auto* list = sortedTagList(tag))
        for (GameObject* o : *list)
            if (o->activeInHierarchy()) return o;
    return nullptr;
}

std::vector<GameObject*> Runtime::findAllWithTag(std::string_view tag) const {
    std::vector<GameObject*> out;
    if (tag == kUntagged) {
        walkActive([&](GameObject& o) {
            if (o.tag == tag) out.push_back(&o);
            return true;
        });
        return out;
    }
    if (auto* list = sortedTagList(tag))
        for (GameObject* o : *list)
            if (o->activeInHierarchy()) out.push_back(o);
    return out;
}

// ---------------------------------------------------------------- objects

GameObject* Runtime::createObject(std::string name, GameObject* parent) {
    Scene* s = parent ? parent->scene() : active_.get();
    if (!s) s = &createEmptyScene("Untitled");
    return s->createObject(std::move(name), parent);
}

namespace {

std::uint64_t key(Handle h) {
    return (std::uint64_t(h.index) << 32) | h.generation;
}

// Points references that led into the original at the matching part of the copy.
class RefRemapper final : public FieldVisitor {
  public:
    explicit RefRemapper(const std::unordered_map<std::uint64_t, Handle>& map) : map_(map) {}
    void visit(const char*, bool&) override {}
    void visit(const char*, std::int32_t&) override {}
    void visit(const char*, float&) override {}
    void visit(const char*, double&) override {}
    void visit(const char*, std::string&) override {}
    void visit(const char*, glm::vec2&) override {}
    void visit(const char*, glm::vec3&) override {}
    void visit(const char*, glm::vec4&) override {}
    void visit(const char*, glm::quat&) override {}
    void visitEnum(const char*, int&, std::span<const char* const>) override {}
    void visitRef(const char*, Handle& h, const RefTarget&) override {
        auto it = map_.find(key(h));
        if (it != map_.end()) h = it->second;
    }
    void visitAsset(const char*, AssetRefBase&) override {}
    bool beginRecord(const char*) override { return true; }
    void endRecord() override {}
    std::ptrdiff_t beginList(const char*, std::size_t n) override {
        return static_cast<std::ptrdiff_t>(n);
    }
    void beginElement(std::size_t) override {}
    void endElement() override {}
    void endList() override {}

  private:
    const std::unordered_map<std::uint64_t, Handle>& map_;
};

}  // namespace

GameObject* Runtime::instantiate(const GameObject& original, GameObject* parent) {
    std::unordered_map<std::uint64_t, Handle> map;
    std::vector<Component*> comps;
    // Deep copy without callbacks; references are remapped before anything wakes up.
    std::function<std::unique_ptr<GameObject>(const GameObject&)> copy =
        [&](const GameObject& src) {
            auto o = std::make_unique<GameObject>(src.name);
            o->tag = src.tag;
            o->layer = src.layer;
            o->activeSelf_ = src.activeSelf_;
            o->localPosition = src.localPosition;
            o->localRotation = src.localRotation;
            o->localScale = src.localScale;
            map[key(src.handle())] = o->handle();
            for (auto& c : src.components_) {
                auto cc = c->clone();
                cc->owner_ = o.get();
                map[key(c->handle())] = cc->handle();
                comps.push_back(cc.get());
                o->components_.push_back(std::move(cc));
            }
            for (auto& ch : src.children_) {
                auto k = copy(*ch);
                k->parent_ = o.get();
                o->children_.push_back(std::move(k));
            }
            return o;
        };
    auto root = copy(original);
    RefRemapper remap(map);
    for (auto* c : comps) c->fields(remap);

    GameObject* p = root.get();
    Scene* scene = parent
                       ? parent->scene_
                       : (original.scene_ && original.scene_ != persistent_.get() ? original.scene_
                                                                                  : active_.get());
    if (!scene) scene = &createEmptyScene("Untitled");
    if (parent) {
        root->parent_ = parent;
        root->setSceneRecursive(scene);
        parent->children_.push_back(std::move(root));
    } else {
        scene->adoptRoot(std::move(root));
    }
    markOrderDirty();
    if (scene->live() && p->activeInHierarchy()) p->activityChanged(true);
    return p;
}

GameObject* Runtime::instantiate(const GameObject& original, const glm::vec3& position,
                                 const glm::quat& rotation, GameObject* parent) {
    // Placed before set-up runs, so awake sees the final placement.
    bool wasActive = original.activeSelf_;
    const_cast<GameObject&>(original).activeSelf_ = false;
    GameObject* p = instantiate(original, parent);
    const_cast<GameObject&>(original).activeSelf_ = wasActive;
    p->setPosition(position);
    p->setRotation(rotation);
    p->activeSelf_ = false;
    p->setActive(wasActive);
    return p;
}

void Runtime::destroy(GameObject* obj) {
    if (!obj || obj->destroyPending_) return;
    if (obj->scene_ &&
        !DUSK_CHECK(obj->scene_->runtime() == this, "an object is destroyed by its own runtime"))
        return;
    obj->destroyPending_ = true;
    destroyQueue_.push_back(obj->handle());
}

void Runtime::destroy(GameObject* obj, float delay) {
    if (!obj) return;
    if (delay <= 0) return destroy(obj);
    delayedDestroys_.push_back({obj->handle(), time_.time + delay});
}

void Runtime::flushDestroyed() {
    if (!delayedDestroys_.empty()) {
        auto due = std::stable_partition(
            delayedDestroys_.begin(), delayedDestroys_.end(),
            [&](const DelayedDestroy& d) { return d.at > time_.time + kTimeEpsilon; });
        std::vector<DelayedDestroy> ready(due, delayedDestroys_.end());
        delayedDestroys_.erase(due, delayedDestroys_.end());
        for (auto& d : ready)
            if (auto* o = static_cast<GameObject*>(Object::resolve(d.object))) destroy(o);
    }
    // onDestroy handlers may destroy more; go on until nothing is left.
    while (!destroyQueue_.empty()) {
        auto batch = std::move(destroyQueue_);
        destroyQueue_.clear();
        for (auto h : batch)
            if (auto* o = static_cast<GameObject*>(Object::resolve(h))) destroyNow(o);
    }
}

void Runtime::destroyNow(GameObject* obj) {
    Ref<GameObject> self(obj);
    bool live = obj->scene_ && obj->scene_->live();
    if (live && obj->activeInHierarchy()) notifyActivity(*obj, false);
    // Callbacks for the whole subtree, handles because handlers may change the tree: an
    // object moved out of it (an effect let go to finish) lives on and hears nothing, one
    // moved into it goes with it and hears its callbacks too.
    std::unordered_set<std::uint64_t> done;
    auto inSubtree = [&](const GameObject* o) {
        for (; o; o = o->parent_)
            if (o == self.get()) return true;
        return false;
    };
    for (bool more = true; more && self;) {
        std::vector<Ref<Behaviour>> behaviours;
        auto gather = [&](auto&& self2, GameObject& o) -> void {
            for (auto& c : o.components_)
                if (c->isBehaviour() && !done.count(key(c->handle())))
                    behaviours.emplace_back(static_cast<Behaviour*>(c.get()));
            for (auto& ch : o.children_) self2(self2, *ch);
        };
        gather(gather, *self.get());
        more = !behaviours.empty();
        for (auto& r : behaviours) {
            Behaviour* b = r.get();
            if (!b || !inSubtree(b->gameObject())) continue;
            done.insert(key(b->handle()));
            stopSequences(*b);
            cancelCalls(*b);
            if (b->enabledCalled_) b->callDisable();
            if (Behaviour* still = r.get(); still && still->awoken_) still->onDestroy();
        }
    }
    obj = self.get();
    if (!obj) return;
    std::unique_ptr<GameObject> owned;
    if (obj->parent_) {
        auto& sib = obj->parent_->children_;
        for (auto it = sib.begin(); it != sib.end(); ++it)
            if (it->get() == obj) {
                owned = std::move(*it);
                sib.erase(it);
                break;
            }
    } else if (obj->scene_) {
        owned = obj->scene_->releaseRoot(obj);
    }
    markOrderDirty();
    owned.reset();
}

const std::vector<LiveListBase*>& Runtime::liveListsOf(Behaviour& b) const {
    static const std::vector<LiveListBase*> kNone;
    const std::type_index type(typeid(b));
    auto it = liveMatches_.find(type);
    if (it == liveMatches_.end()) {
        // A type that belongs in no list gets no entry: a steady frame that enables one
        // (an effect's first show) allocates nothing.
        bool any = false;
        for (LiveListBase* list : liveListOrder_) any = any || list->matches(b);
        if (!any) return kNone;
        it = liveMatches_.emplace(type, LiveMatch{}).first;
    }
    LiveMatch& m = it->second;
    for (; m.checked < liveListOrder_.size(); ++m.checked)
        if (liveListOrder_[m.checked]->matches(b)) m.lists.push_back(liveListOrder_[m.checked]);
    return m.lists;
}

void Runtime::liveJoin(Behaviour& b) {
    const std::vector<LiveListBase*>& lists = liveListsOf(b);
    b.liveLists_ = &lists;
    for (LiveListBase* list : lists) list->tryAdd(b);
}

void Runtime::fillLiveList(LiveListBase& list) const {
    liveListOrder_.push_back(&list);
    forEachActiveObject([&](GameObject& o) {
        for (auto& c : o.components()) {
            if (!c->isBehaviour()) continue;
            auto& b = static_cast<Behaviour&>(*c);
            if (!b.enabledCalled_) continue;
            // Its type learns of the new list, so that leaving finds it there.
            b.liveLists_ = &liveListsOf(b);
            list.tryAdd(b);
        }
        return true;
    });
    // The types of the list's members that are not live yet (a hidden panel) learn of it
    // now too, so that showing one in a steady frame allocates nothing.
    auto primeHidden = [&](auto&& self, GameObject& o) -> void {
        for (auto& c : o.components())
            if (c->isBehaviour() && list.matches(static_cast<Behaviour&>(*c)))
                liveListsOf(static_cast<Behaviour&>(*c));
        for (auto& ch : o.children_) self(self, *ch);
    };
    if (active_)
        for (auto& r : active_->roots_) primeHidden(primeHidden, *r);
    for (auto& r : persistent_->roots_) primeHidden(primeHidden, *r);
}

void Runtime::notifyActivity(GameObject& obj, bool active) {
    if (Scene* s = obj.scene_; s && s->live())
        s->forEachSystem([&](SceneSystem& sys) { sys.objectActivityChanged(obj, active); });
}

void Runtime::dontDestroyOnLoad(GameObject* obj) {
    if (!obj) return;
    GameObject* r = obj->root();
    if (r->scene_ == persistent_.get() || !r->scene_) return;
    if (!DUSK_CHECK(r->scene_->runtime() == this, "an object is kept by its own runtime")) return;
    auto owned = r->scene_->releaseRoot(r);
    if (owned) persistent_->adoptRoot(std::move(owned));
    markOrderDirty();
}

// ---------------------------------------------------------------- scenes

int Runtime::sceneIndex(std::string_view name) const {
    for (std::size_t i = 0; i < config_.sceneList.size(); ++i)
        if (config_.sceneList[i] == name) return static_cast<int>(i);
    return -1;
}

std::string Runtime::sceneFile(std::string_view name) const {
    return (config_.assetsDir / "scenes" / (std::string(name) + ".json")).string();
}

bool Runtime::loadScene(std::string_view name) {
    int index = sceneIndex(name);
    if (index < 0) {
        Log::error("Scene \"" + std::string(name) + "\" is not in the scene list");
        return false;
    }
    if (pending_) {
        // The newer request wins; whoever waits on the older one hears that it will not come.
        Log::warning("Scene load of \"" + pending_->op->scene_ + "\" replaced by a load of \"" +
                     std::string(name) + "\"");
        pending_->op->failed_ = true;
    }
    pending_ = std::make_unique<PendingLoad>();
    pending_->scene = std::make_unique<Scene>(std::string(name), index, this);
    pending_->file = sceneFile(name);
    pending_->builder = std::make_unique<SceneBuilder>(*pending_->scene, pending_->file, *assets_);
    pending_->op = std::make_shared<LoadOperation>();
    pending_->op->scene_ = std::string(name);
    return true;
}

bool Runtime::loadScene(int buildIndex) {
    if (buildIndex < 0 || buildIndex >= static_cast<int>(config_.sceneList.size())) {
        Log::error("No scene at build position " + std::to_string(buildIndex));
        return false;
    }
    return loadScene(config_.sceneList[static_cast<std::size_t>(buildIndex)]);
}

std::shared_ptr<LoadOperation> Runtime::loadSceneAsync(std::string_view name) {
    if (!loadScene(name)) {
        auto op = std::make_shared<LoadOperation>();
        op->scene_ = std::string(name);
        op->failed_ = true;
        return op;
    }
    pending_->async = true;
    return pending_->op;
}

std::shared_ptr<LoadOperation> Runtime::loadSceneAsync(int buildIndex) {
    if (buildIndex < 0 || buildIndex >= static_cast<int>(config_.sceneList.size())) {
        Log::error("No scene at build position " + std::to_string(buildIndex));
        auto op = std::make_shared<LoadOperation>();
        op->failed_ = true;
        return op;
    }
    return loadSceneAsync(config_.sceneList[static_cast<std::size_t>(buildIndex)]);
}

namespace {
// One error line for a scene that failed to load: its first problem, and how many more.
void logLoadFailure(const std::string& file, const std::vector<SceneError>& errors) {
    std::string text =
        errors.empty() ? file + ": the scene could not be built" : errors.front().text();
    if (errors.size() > 1) text += " (and " + std::to_string(errors.size() - 1) + " more problems)";
    Log::error("Scene load failed: " + text);
}
}  // namespace

void Runtime::switchInPending() {
    if (!pending_) return;
    auto& p = *pending_;
    if (!p.built) {
        bool finished = p.builder->step(p.async ? kAsyncBudget : (1 << 30));
        p.op->progress_ = 0.9f * std::min(1.0f, p.builder->progress());
        if (!finished) return;
        if (p.builder->failed()) {
            logLoadFailure(p.file, p.builder->errors());
            p.op->failed_ = true;
            pending_.reset();
            return;
        }
        p.built = true;
        p.op->progress_ = 0.9f;
        // A background load shows 0.9 for a frame before it is switched in.
        if (p.async) return;
    }
    auto op = p.op;
    auto scene = std::move(p.scene);
    pending_.reset();
    activate(std::move(scene));
    op->progress_ = 1.0f;
    op->done_ = true;
}

void Runtime::activate(std::unique_ptr<Scene> scene) {
    if (active_) {
        // Tear down the old scene with its callbacks; persistent objects stay.
        auto old = std::move(active_);
        std::vector<GameObject*> roots;
        for (auto& r : old->roots_) roots.push_back(r.get());
        for (auto* r : roots) destroy(r);
        active_ = std::move(old);  // still findable while its objects hear onDestroy
        flushDestroyed();
        active_.reset();
    }
    active_ = std::move(scene);
    active_->live_ = true;
    for (auto& r : active_->roots_) r->syncTagIndex();
    // Only the scene's own clock restarts: waits, calls and delayed destruction of persistent
    // objects are due on the one scaled clock, which runs on.
    time_.timeSinceLevelLoad = 0.0;
    markOrderDirty();
    std::vector<Ref<GameObject>> roots;
    for (auto& r : active_->roots_) roots.emplace_back(r.get());
    for (auto& r : roots)
        if (GameObject* o = r.get(); o && o->activeSelf_) o->activityChanged(true);
    active_->forEachSystem([](SceneSystem& s) { s.sceneStarted(); });
}

Scene& Runtime::createEmptyScene(std::string name) {
    int index = sceneIndex(name);
    if (inFrame_) {
        // Tearing the scene down now would free objects whose callbacks are running.
        if (pending_) pending_->op->failed_ = true;
        pending_ = std::make_unique<PendingLoad>();
        pending_->scene = std::make_unique<Scene>(std::move(name), index, this);
        pending_->op = std::make_shared<LoadOperation>();
        pending_->op->scene_ = pending_->scene->name();
        pending_->built = true;
        return *pending_->scene;
    }
    activate(std::make_unique<Scene>(std::move(name), index, this));
    return *active_;
}

bool Runtime::loadSceneNow(std::string_view name) {
    if (inFrame_) return loadScene(name);  // see createEmptyScene
    auto scene = std::make_unique<Scene>(std::string(name), sceneIndex(name), this);
    SceneBuilder builder(*scene, sceneFile(name), *assets_);
    builder.step();
    if (builder.failed()) {
        logLoadFailure(sceneFile(name), builder.errors());
        return false;
    }
    activate(std::move(scene));
    return true;
}

// ---------------------------------------------------------------- sequences

SequenceId Runtime::startSequence(Behaviour& owner, Sequence seq) {
    auto h = seq.release();
    if (!h) return 0;
    auto e = std::make_unique<SequenceEntry>();
    e->id = nextSequenceId_++;
    e->owner = &owner;
    e->ownerHandle = owner.handle();
    e->coro = h;
    SequenceEntry* entry = e.get();
    sequences_.push_back(std::move(e));
    // The first step runs now, before the caller goes on.
    entry->running = true;
    h.resume();
    entry->running = false;
    if (!h.done() && !entry->dead) anchorWait(h.promise().wait);
    if (h.done() || entry->dead) {
        h.destroy();
        entry->coro = {};
        entry->dead = true;
    }
    return entry->id;
}

void Runtime::stopSequence(SequenceId id) {
    for (auto& e : sequences_)
        if (e->id == id && !e->dead) {
            e->dead = true;
            if (!e->running && e->coro) {
                e->coro.destroy();
                e->coro = {};
            }
        }
}

void Runtime::stopSequences(const Behaviour& owner) {
    for (auto& e : sequences_)
        if (e->owner == &owner && !e->dead && e->ownerHandle == owner.handle()) {
            e->dead = true;
            if (!e->running && e->coro) {
                e->coro.destroy();
                e->coro = {};
            }
        }
}

std::size_t Runtime::runningSequences() const {
    return static_cast<std::size_t>(
        std::count_if(sequences_.begin(), sequences_.end(), [](auto& e) { return !e->dead; }));
}

void Runtime::anchorWait(WaitState& w) const {
    // Nothing has run on this runtime's clock since the body made its awaitable.
    if (w.anchored) return;
    w.anchored = true;
    if (w.kind == WaitState::Kind::Scaled) w.until = time_.time + w.seconds;
    if (w.kind == WaitState::Kind::Real) w.until = time_.unscaledTime + w.seconds;
    if (w.kind == WaitState::Kind::NextFrame) w.frame = time_.frameCount;
}

void Runtime::runSequences() {
    const std::size_t n = sequences_.size();
    bool anyDead = false;
    for (std::size_t i = 0; i < n; ++i) {
        SequenceEntry* e = sequences_[i].get();
        if (e->dead) {
            anyDead = true;
            continue;
        }
        if (!Object::resolve(e->ownerHandle)) {
            e->dead = true;
            e->coro.destroy();
            e->coro = {};
            anyDead = true;
            continue;
        }
        auto& w = e->coro.promise().wait;
        bool ready = false;
        switch (w.kind) {
            case WaitState::Kind::None:
                ready = true;
                break;
            case WaitState::Kind::Scaled:
                ready = time_.time + kTimeEpsilon >= w.until;
                break;
            case WaitState::Kind::Real:
                ready = time_.unscaledTime + kTimeEpsilon >= w.until;
                break;
            case WaitState::Kind::NextFrame:
                ready = time_.frameCount > w.frame;
                break;
            case WaitState::Kind::Until: {
                // Copied: the condition may stop this very sequence and free its frame.
                auto condition = w.condition;
                ready = !condition || condition();
                break;
            }
        }
        if (!ready || e->dead) continue;
        w = WaitState{};
        e->running = true;
        e->coro.resume();
        e->running = false;
        if (!e->coro.done() && !e->dead) anchorWait(e->coro.promise().wait);
        if (e->coro.done() || e->dead) {
            e->coro.destroy();
            e->coro = {};
            e->dead = true;
            anyDead = true;
        }
    }
    if (anyDead)
        std::erase_if(sequences_, [](const std::unique_ptr<SequenceEntry>& e) { return e->dead; });
}

// ---------------------------------------------------------------- calls

std::uint64_t Runtime::addCall(Behaviour& owner, std::function<void()> fn, float delay,
                               float period) {
    CallEntry c;
    c.id = nextCallId_++;
    c.owner = &owner;
    c.ownerHandle = owner.handle();
    c.fn = std::move(fn);
    c.due = time_.time + std::max(0.0f, delay);
    c.period = period;
    calls_.push_back(std::move(c));
    return calls_.back().id;
}

void Runtime::cancelCall(std::uint64_t id) {
    for (auto& c : calls_)
        if (c.id == id) c.dead = true;
}

void Runtime::cancelCalls(const Behaviour& owner) {
    for (auto& c : calls_)
        if (c.owner == &owner && c.ownerHandle == owner.handle()) c.dead = true;
}

bool Runtime::hasCalls(const Behaviour& owner) const {
    for (auto& c : calls_)
        if (!c.dead && c.owner == &owner && c.ownerHandle == owner.handle()) return true;
    return false;
}

void Runtime::runCalls() {
    const std::size_t n = calls_.size();
    for (std::size_t i = 0; i < n; ++i) {
        // Index, not reference: a call may add calls and grow the vector.
        if (calls_[i].dead) continue;
        if (!Object::resolve(calls_[i].ownerHandle)) {
            calls_[i].dead = true;
            continue;
        }
        int catchUp = 0;
        while (!calls_[i].dead && calls_[i].due <= time_.time + kTimeEpsilon) {
            auto fn = calls_[i].fn;  // copied: the call may cancel itself
            if (calls_[i].period < 0) {
                calls_[i].dead = true;
            } else {
                calls_[i].due += calls_[i].period;
                // A zero period runs once per frame, never in a loop.
                if (calls_[i].period <= 0 || ++catchUp >= 100) {
                    calls_[i].due = std::max(calls_[i].due, time_.time + kTimeEpsilon * 2);
                }
            }
            fn();
            if (calls_[i].period <= 0 || catchUp >= 100) break;
        }
    }
    std::erase_if(calls_, [](const CallEntry& c) { return c.dead; });
}

void Runtime::addFrameHook(Stage stage, std::function<void()> fn) {
    hooks_.emplace_back(stage, std::move(fn));
}

}  // namespace dusk
