// The frame, activation, lookups, copies, destruction, sequences, calls and messages.
#include "engine/core/runtime.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "engine/core/prefs.h"
#include "tests/support/runtime_fixture.h"

namespace dusk {
namespace {

// Drives a runtime by hand, frame by frame, and judges it mostly by the order in which behaviours
// write to this shared journal. A test builds objects, attaches recording behaviours such as Probe
// or Hook, calls frame, frames or advance, and compares the entries with the exact list it
// expects. The journal is global, so the RuntimeCore fixture empties it before a test, and tests
// clear it again after set-up to look at one step alone. Sequences, delayed calls, messages,
// copies and scene changes are also checked through counters, references and the log.
std::vector<std::string> journal;

// Records every callback it gets as "name:callback".
class Probe : public Behaviour {
    DUSK_BEHAVIOUR(Probe)
  public:
    // Set-up runs inside addComponent, so the label must be known before.
    static inline std::string nextLabel = "p";
    // Read once at construction. A Probe made by instantiate therefore also begins with the latest
    // label, until the template's fields are copied over it.
    std::string label = nextLabel;
    Ref<GameObject> target;
    int damage = 0;
    float received = 0;

    // What is named here is what a copy takes over: label as a value, target as a reference that
    // is redirected when it points inside the copied tree. The received total is not listed, so it
    // takes no part in this.
    void fields(FieldVisitor& v) override {
        v("label", label);
        v("target", target);
    }
    void awake() override { journal.push_back(label + ":awake"); }
    void onEnable() override { journal.push_back(label + ":enable"); }
    void onDisable() override { journal.push_back(label + ":disable"); }
    void start() override { journal.push_back(label + ":start"); }
    void update() override { journal.push_back(label + ":update"); }
    void fixedUpdate() override { journal.push_back(label + ":fixed"); }
    void lateUpdate() override { journal.push_back(label + ":late"); }
    void onDestroy() override { journal.push_back(label + ":destroy"); }

    // Binds message names to handlers. The handler's parameter decides what is accepted: Damage
    // takes a float, so an int is converted and a string is refused, while Ping has no parameter
    // and ignores whatever is sent along.
    void declareMessages(MessageTable& t) override {
        t.on("Damage", &Probe::Damage);
        t.on("Ping", &Probe::Ping);
    }
    void Damage(float amount) { received += amount; }
    void Ping() { journal.push_back(label + ":ping"); }
};

// Only a per-frame callback, to check the frame skips what is not overridden.
class Counter : public Behaviour {
    DUSK_BEHAVIOUR(Counter)
  public:
    int updates = 0;
    void update() override { ++updates; }
};

class RuntimeCore : public test::RuntimeTest {
  protected:
    void SetUp() override {
        RuntimeTest::SetUp();
        // The journal outlives each fixture object, so entries from the previous test would
        // otherwise show up in this one's comparisons.
        journal.clear();
    }
    // The label stays in nextLabel afterwards, so a Probe created by other means takes the name of
    // the last one made here.
    Probe* probe(GameObject* o, std::string label) {
        Probe::nextLabel = std::move(label);
        return o->addComponent<Probe>();
    }
    // Matches whole entries, so "a:start" does not count "aa:start" or "a:started".
    int countOf(const std::string& entry) {
        return static_cast<int>(std::count(journal.begin(), journal.end(), entry));
    }
};

TEST_F(RuntimeCore, FrameRunsPassesInOrderAndStartsOnce) {
    auto* o = rt->createObject("A");
    probe(o, "a");
    EXPECT_EQ(journal, (std::vector<std::string>{"a:awake", "a:enable"}));
    journal.clear();
    // This 0.02 s frame is long enough for one fixed step, but the probe has not started when the
    // fixed pass runs, so it hears nothing of it. The next frame of equal length delivers
    // "a:fixed" ahead of update.
    rt->frame(0.02f);
    EXPECT_EQ(journal, (std::vector<std::string>{"a:start", "a:update", "a:late"}))
        << "no fixed step before start";
    journal.clear();
    rt->frame(0.02f);
    EXPECT_EQ(journal, (std::vector<std::string>{"a:fixed", "a:update", "a:late"}));
    EXPECT_EQ(countOf("a:start"), 0);
}

TEST_F(RuntimeCore, FixedStepsFollowScaledTime) {
    probe(rt->createObject("A"), "a");
    rt->frame(0.02f);  // start
    // The rows depend on their order because the remainder carries over. With a fixed step of 0.02
    // s, 0.05 s gives 2 steps and leaves 0.01; adding 0.005 makes 0.015, still none; another 0.005
    // makes 0.02, so 1. Scale 2 turns 0.02 s into 0.04, so 2. Scale 20 over a third of a second is
    // about 6.67 s, some 333 steps, cut to 50. The last row would show far more than 1 if that
    // backlog survived.
    struct Case {
        float timeScale;
        float step;
        int fixed;
    } cases[] = {// the accrued remainder carries over from one frame to the next
                 {1.0f, 0.05f, 2},
                 {1.0f, 0.005f, 0},
                 {1.0f, 0.005f, 1},
                 {0.0f, 0.1f, 0},
                 {2.0f, 0.02f, 2},
                 // a frame runs at most 50; the backlog past that is dropped, not carried
                 {20.0f, 1.0f / 3.0f, 50},
                 {1.0f, 0.02f, 1}};
    for (auto c : cases) {
        journal.clear();
        rt->time().timeScale = c.timeScale;
        rt->frame(c.step);
        EXPECT_EQ(countOf("a:fixed"), c.fixed) << c.timeScale << " " << c.step;
    }
}

TEST_F(RuntimeCore, TimeValuesAndTimeScale) {
    auto* counter = rt->createObject("C")->addComponent<Counter>();
    rt->time().timeScale = 0.5f;
    rt->frame(0.1f);
    EXPECT_FLOAT_EQ(rt->time().deltaTime, 0.05f);
    EXPECT_FLOAT_EQ(rt->time().unscaledDeltaTime, 0.1f);
    EXPECT_NEAR(rt->time().time, 0.05, 1e-6);
    EXPECT_NEAR(rt->time().unscaledTime, 0.1, 1e-6);
    // With the scale at 0, the second 0.1 s goes to the unscaled clock alone: scaled time stays at
    // 0.05 from the first frame, and unscaled time reaches 0.2.
    rt->time().timeScale = 0.0f;
    rt->frame(0.1f);
    EXPECT_NEAR(rt->time().time, 0.05, 1e-6) << "scaled time stands still";
    EXPECT_NEAR(rt->time().unscaledTime, 0.2, 1e-6);
    EXPECT_EQ(rt->time().deltaTime, 0.0f);
    EXPECT_EQ(counter->updates, 2) << "per-frame calls go on with a step of 0";
}

TEST_F(RuntimeCore, OneFrameRunsEveryStepInItsPlace) {
    class Tomb : public Behaviour {
        DUSK_BEHAVIOUR(Tomb)
      public:
        void onDestroy() override { journal.push_back("destroy"); }
    };
    class Order : public Behaviour {
        DUSK_BEHAVIOUR(Order)
      public:
        Ref<GameObject> victim;
        // Waits before it writes, so starting it leaves no entry. After that each frame resumes it
        // once, which marks the place of sequences within the frame.
        Sequence everyFrame() {
            for (;;) {
                co_await nextFrame();
                journal.push_back("sequence");
            }
        }
        void start() override { startSequence(everyFrame()); }
        void fixedUpdate() override {
            // In the measured second frame the clock should already read 0.04 when the fixed step
            // runs. A runtime that moved time on only afterwards would still show 0.02; the limit
            // of 0.039 leaves room for rounding.
            journal.push_back(Runtime::current().time().time > 0.039 ? "fixed" : "fixed too early");
        }
        void update() override {
            journal.push_back("update");
            // A delay of 0 does not run the call inside invoke. It comes after the update pass of
            // the same frame, hence "call" following "update" in the expected list.
            invoke([] { journal.push_back("call"); }, 0.0f);
            // The frame count differs every frame, so the preferences really change and have to be
            // written again each time. The hooks below use the file's existence to tell whether
            // that write has happened yet.
            Runtime::current().prefs().setInt("frames", int(Runtime::current().time().frameCount));
            if (victim) Runtime::current().destroy(victim.get());
        }
        void lateUpdate() override { journal.push_back("late"); }
    };
    const auto prefsFile = dataDir / "prefs.txt";
    rt->addFrameHook(Runtime::Stage::BeginFrame, [] { journal.push_back("begin"); });
    rt->addFrameHook(Runtime::Stage::Render, [&] {
        journal.push_back(std::filesystem::exists(prefsFile) ? "render after prefs" : "render");
    });
    rt->addFrameHook(Runtime::Stage::EndFrame, [&] {
        journal.push_back(std::filesystem::exists(prefsFile) ? "end" : "end before prefs");
        // Removing the file lets the next frame start without one. If it stayed, the Render hook
        // of the second frame would find the old file and report "render after prefs".
        std::filesystem::remove(prefsFile);
    });
    auto* order = rt->createObject("O")->addComponent<Order>();
    rt->frame(0.02f);
    // The victim is created after the warm-up frame, so the destroy request falls into the
    // measured frame. Its "destroy" entry comes after "render", which shows that the request made
    // in update was held back until then.
    order->victim = rt->createObject("Victim")->ref();
    order->victim->addComponent<Tomb>();
    journal.clear();
    rt->frame(0.02f);
    EXPECT_EQ(journal, (std::vector<std::string>{"begin", "fixed", "update", "call", "sequence",
                                                 "late", "render", "destroy", "end"}));
}

TEST_F(RuntimeCore, AddedDuringUpdateStartsNextFrame) {
    class Spawner : public Behaviour {
        DUSK_BEHAVIOUR(Spawner)
      public:
        bool done = false;
        void update() override {
            if (done) return;
            // Set before anything is created, so the spawner makes one object however many frames
            // follow.
            done = true;
            auto* o = Runtime::current().createObject("Spawned");
            Probe::nextLabel = "s";
            o->addComponent<Probe>();
        }
    };
    rt->createObject("A")->addComponent<Spawner>();
    rt->frame(0.016f);
    // The new probe has had its awake and enable by now, since its object is active. Its start,
    // update and late update wait, even though the late pass of this frame came after it was
    // added.
    EXPECT_EQ(countOf("s:update"), 0);
    EXPECT_EQ(countOf("s:late"), 0);
    rt->frame(0.016f);
    EXPECT_EQ(countOf("s:start"), 1);
    EXPECT_EQ(countOf("s:update"), 1);
}

TEST_F(RuntimeCore, HidingRestoresPreviousActivity) {
    auto* root = rt->createObject("Root");
    auto* a = rt->createObject("A", root);
    auto* b = rt->createObject("B", root);
    probe(a, "a");
    probe(b, "b");
    b->setActive(false);
    journal.clear();
    root->setActive(false);
    EXPECT_FALSE(a->activeInHierarchy());
    EXPECT_EQ(journal, (std::vector<std::string>{"a:disable"}));
    journal.clear();
    root->setActive(true);
    EXPECT_TRUE(a->activeInHierarchy());
    EXPECT_FALSE(b->activeInHierarchy()) << "B was hidden on its own before";
    EXPECT_EQ(journal, (std::vector<std::string>{"a:enable"}));
    // Set-up waits for the first activation.
    journal.clear();
    // B was active when its probe was added, so awake has already run and will not be repeated.
    // Showing it brings enable alone.
    b->setActive(true);
    EXPECT_EQ(journal, (std::vector<std::string>{"b:enable"}));
}

TEST_F(RuntimeCore, SetUpRunsWhenFirstActivated) {
    auto* o = rt->createObject("A");
    o->setActive(false);
    probe(o, "a");
    EXPECT_TRUE(journal.empty());
    rt->frame(0.016f);
    EXPECT_TRUE(journal.empty()) << "inactive objects get no callbacks";
    o->setActive(true);
    EXPECT_EQ(journal, (std::vector<std::string>{"a:awake", "a:enable"}));
}

TEST_F(RuntimeCore, FindSkipsInactiveAndTakesTreeOrder) {
    auto* a = rt->createObject("Enemy");
    a->tag = "Enemy1";
    auto* b = rt->createObject("Enemy");
    b->tag = "Enemy1";
    auto* hidden = rt->createObject("Hidden");
    hidden->tag = "Enemy1";
    hidden->setActive(false);
    // Kid's own flag is still on and only its parent is hidden. Lookups must therefore go by
    // activity in the hierarchy, or Kid would turn up in the name and tag searches.
    auto* kid = rt->createObject("Kid", hidden);
    kid->tag = "Enemy1";
    EXPECT_EQ(rt->find("Enemy"), a);
    EXPECT_EQ(rt->findWithTag("Enemy1"), a);
    EXPECT_EQ(rt->findAllWithTag("Enemy1"), (std::vector<GameObject*>{a, b}));
    EXPECT_EQ(rt->find("Kid"), nullptr);
    EXPECT_EQ(rt->find("Nobody"), nullptr);
}

TEST_F(RuntimeCore, ChildrenByIndexAndPath) {
    auto* panel = rt->createObject("Panel");
    auto* c0 = rt->createObject("Body", panel);
    rt->createObject("Kills", c0);
    auto* text = rt->createObject("Text", rt->createObject("Coins", c0));
    // Indices follow creation order, one level per number: 0 is Body, 1 is Coins because Kills was
    // made first, and 0 is Text. An index that is too large or negative gives null. A path given
    // to find starts below the object it is called on, whereas path() includes the root's name.
    EXPECT_EQ(panel->childAt({0, 1, 0}), text);
    EXPECT_EQ(panel->childAt({0, 7}), nullptr);
    EXPECT_EQ(panel->childAt({-1}), nullptr);
    EXPECT_EQ(panel->find("Body/Coins/Text"), text);
    EXPECT_EQ(text->path(), "Panel/Body/Coins/Text");
}

TEST_F(RuntimeCore, DestroyIsDeferredAndClearsReferences) {
    auto* parent = rt->createObject("Parent");
    auto* kid = rt->createObject("Kid", parent);
    probe(kid, "k");
    Ref<GameObject> ref(kid);
    rt->frame(0.016f);
    // Called between frames, this only marks the object. The tree keeps its shape and lookups
    // still succeed until the next frame ends, when parent and child go together and the Ref held
    // outside turns false.
    rt->destroy(parent);
    EXPECT_EQ(rt->find("Kid"), kid) << "still found until the end of the frame";
    EXPECT_EQ(parent->childCount(), 1u);
    rt->frame(0.016f);
    EXPECT_FALSE(ref) << "the subtree went with its parent";
    EXPECT_EQ(rt->find("Parent"), nullptr);
    EXPECT_EQ(countOf("k:destroy"), 1);
}

TEST_F(RuntimeCore, DelayedDestroyUsesScaledTime) {
    Ref<GameObject> o(rt->createObject("Body"));
    rt->destroy(o.get(), 2.0f);
    // The checks fall at 1.9 s and 2.1 s, a tenth either side of the 2 s delay, so rounding in the
    // frame steps can't decide the result.
    advance(1.9);
    EXPECT_TRUE(o);
    advance(0.2);
    EXPECT_FALSE(o);
}

TEST_F(RuntimeCore, InstantiateRemapsReferencesIntoTheCopy) {
    auto* outside = rt->createObject("Outside");
    auto* tmpl = rt->createObject("Soldier");
    auto* gun = rt->createObject("Gun", tmpl);
    auto* p = probe(tmpl, "t");
    p->target = gun->ref();
    auto* q = probe(gun, "g");
    q->target = outside->ref();
    journal.clear();
    GameObject* copy = rt->instantiate(*tmpl);
    // The last label set was "g", so an entry of "t:awake" from the copy proves that field values
    // are copied before set-up runs. Otherwise both copied probes would report "g". Parents are
    // set up before their children.
    EXPECT_EQ(journal, (std::vector<std::string>{"t:awake", "t:enable", "g:awake", "g:enable"}))
        << "set-up runs at once, top down";
    ASSERT_NE(copy, tmpl);
    auto* cp = copy->getComponent<Probe>();
    EXPECT_EQ(cp->target.get(), copy->child(0)) << "pointed into the template: into the copy";
    EXPECT_EQ(copy->child(0)->getComponent<Probe>()->target.get(), outside)
        << "pointed outside: unchanged";
    EXPECT_EQ(cp->label, "t");
    EXPECT_EQ(p->target.get(), gun) << "the template is untouched";
}

TEST_F(RuntimeCore, InstantiateInactiveTemplateStaysAsleep) {
    auto* tmpl = rt->createObject("Food");
    tmpl->setActive(false);
    probe(tmpl, "f");
    auto* spot = rt->createObject("Spot");
    // GLM takes w first, so this quaternion is the identity. The copy inherits the template's own
    // inactive flag, and therefore an active parent does not wake it.
    auto* copy = rt->instantiate(*tmpl, glm::vec3(1, 2, 3), glm::quat(1, 0, 0, 0), spot);
    EXPECT_TRUE(journal.empty());
    EXPECT_EQ(copy->parent(), spot);
    EXPECT_EQ(copy->position(), glm::vec3(1, 2, 3));
}

TEST_F(RuntimeCore, ReparentKeepsWorldOrLocalPlacement) {
    auto* a = rt->createObject("A");
    a->localPosition = {10, 0, 0};
    a->localRotation = glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 1, 0));
    auto* b = rt->createObject("B");
    b->localPosition = {1, 2, 3};
    // Passing true keeps the world placement and recomputes the local one. Passing false keeps the
    // local numbers, so the object moves with its new parent.
    b->setParent(a, true);
    EXPECT_NEAR(glm::distance(b->position(), glm::vec3(1, 2, 3)), 0.0f, 1e-5f);
    auto* c = rt->createObject("C");
    c->localPosition = {1, 0, 0};
    c->setParent(a, false);
    // A turn of 90 degrees about y carries (1, 0, 0) to (0, 0, -1); adding the parent's (10, 0, 0)
    // gives (10, 0, -1). Detaching with true then writes this world position into localPosition,
    // as there is no parent left to be relative to.
    EXPECT_NEAR(glm::distance(c->position(), glm::vec3(10, 0, -1)), 0.0f, 1e-5f);
    c->setParent(nullptr, true);
    EXPECT_NEAR(glm::distance(c->localPosition, glm::vec3(10, 0, -1)), 0.0f, 1e-5f);
}

TEST_F(RuntimeCore, PersistentObjectsSurviveSceneChanges) {
    Ref<GameObject> keep(rt->createObject("GameState"));
    Ref<GameObject> lose(rt->createObject("Level"));
    rt->dontDestroyOnLoad(keep.get());
    // No frame is running, so the switch is complete when the call returns and the references can
    // be checked straight away.
    rt->createEmptyScene("MainMenu");
    EXPECT_TRUE(keep);
    EXPECT_FALSE(lose);
    EXPECT_EQ(rt->find("GameState"), keep.get());
    EXPECT_EQ(rt->activeScene()->name(), "MainMenu");
    EXPECT_EQ(rt->activeScene()->buildIndex(), 1);
}

// ---------------------------------------------------------------- sequences

class Sequencer : public Behaviour {
    DUSK_BEHAVIOUR(Sequencer)
  public:
    std::vector<std::string> steps;
    bool flag = false;
    Sequence scaled() {
        steps.push_back("begin");
        co_await waitSeconds(1.0);
        steps.push_back("after 1s");
        co_await nextFrame();
        steps.push_back("next frame");
    }
    Sequence real() {
        co_await waitRealSeconds(0.5);
        steps.push_back("real");
    }
    Sequence until() {
        // The condition is evaluated after the sequence has been set up, so it captures this and
        // reads the live flag. A copied value would never see the test change it.
        co_await waitUntil([this] { return flag; });
        steps.push_back("flag");
    }
};

TEST_F(RuntimeCore, SequenceFirstStepRunsAtOnceThenWaitsScaledTime) {
    auto* s = rt->createObject("S")->addComponent<Sequencer>();
    s->startSequence(s->scaled());
    EXPECT_EQ(s->steps, (std::vector<std::string>{"begin"}));
    advance(0.95);
    EXPECT_EQ(s->steps.size(), 1u);
    frames(3);  // scaled time reaches 1.0 in the third
    EXPECT_EQ(s->steps.size(), 2u);
    frames(1);
    EXPECT_EQ(s->steps.back(), "next frame");
    // A sequence that reaches its end is taken off the running list by itself, with no stop call
    // needed.
    EXPECT_EQ(rt->runningSequences(), 0u);
}

TEST_F(RuntimeCore, PausedTimeHoldsScaledWaitsButNotRealOnes) {
    auto* s = rt->createObject("S")->addComponent<Sequencer>();
    rt->time().timeScale = 0.0f;
    s->startSequence(s->scaled());
    s->startSequence(s->real());
    advance(2.0);
    EXPECT_EQ(s->steps, (std::vector<std::string>{"begin", "real"}));
    rt->time().timeScale = 1.0f;
    // The 1 s wait begins to count only now, as no scaled time passed during the 2 s pause. The
    // extra 0.05 s covers the further frame that the sequence waits for after it.
    advance(1.05);
    EXPECT_EQ(s->steps, (std::vector<std::string>{"begin", "real", "after 1s", "next frame"}));
}

TEST_F(RuntimeCore, SequenceStopsWithItsObjectButNotWhenDisabled) {
    auto* o = rt->createObject("S");
    auto* s = o->addComponent<Sequencer>();
    s->startSequence(s->until());
    s->setEnabled(false);
    s->flag = true;
    frames(1);
    EXPECT_EQ(s->steps, (std::vector<std::string>{"flag"})) << "disabled: sequences go on";

    s->steps.clear();
    s->flag = false;
    s->setEnabled(true);
    s->startSequence(s->until());
    // Hiding stops the sequence for good. Showing the object again does not resume it, so raising
    // the flag afterwards has nothing to wake. Disabling only the behaviour, as above, leaves it
    // running.
    o->setActive(false);
    o->setActive(true);
    s->flag = true;
    frames(2);
    EXPECT_TRUE(s->steps.empty()) << "hiding the object stopped it";

    s->startSequence(s->until());
    rt->destroy(o);
    frames(2);
    EXPECT_EQ(rt->runningSequences(), 0u);
}

TEST_F(RuntimeCore, StopAllSequences) {
    auto* s = rt->createObject("S")->addComponent<Sequencer>();
    s->startSequence(s->scaled());
    s->startSequence(s->real());
    s->stopAllSequences();
    advance(2.0);
    EXPECT_EQ(s->steps, (std::vector<std::string>{"begin"}));
}

TEST_F(RuntimeCore, SequenceThatHidesItsOwnObjectEndsCleanly) {
    class SelfHider : public Behaviour {
        DUSK_BEHAVIOUR(SelfHider)
      public:
        int after = 0;
        Sequence run() {
            co_await nextFrame();
            // This stops the very sequence that is executing. A C++ coroutine may be destroyed
            // only while suspended, so it runs on to its next co_await and is dropped there, which
            // is why the second increment is never reached.
            gameObject()->setActive(false);
            ++after;  // still runs: the frame is destroyed once it suspends
            co_await nextFrame();
            ++after;
        }
    };
    auto* s = rt->createObject("S")->addComponent<SelfHider>();
    s->startSequence(s->run());
    frames(3);
    EXPECT_EQ(s->after, 1);
    EXPECT_EQ(rt->runningSequences(), 0u);
}

// ---------------------------------------------------------------- calls

TEST_F(RuntimeCore, RepeatingCallsFollowScaledTimeAndCancel) {
    auto* c = rt->createObject("C")->addComponent<Counter>();
    int ticks = 0;
    // The first tick comes in the first frame and the later ones a second of scaled time apart.
    // After that frame, 0.9 s brings the clock to about 0.92, too early; 0.2 s more gives about
    // 1.12 and the second tick. The paused 3 s add nothing, and another second reaches about 2.12
    // for the third.
    c->invokeRepeating([&] { ++ticks; }, 0.0f, 1.0f);
    rt->frame(1.0f / 60);
    EXPECT_EQ(ticks, 1) << "delay 0: in this frame";
    advance(0.9);
    EXPECT_EQ(ticks, 1);
    advance(0.2);
    EXPECT_EQ(ticks, 2);
    rt->time().timeScale = 0.0f;
    advance(3.0);
    EXPECT_EQ(ticks, 2) << "held while paused";
    rt->time().timeScale = 1.0f;
    advance(1.0);
    EXPECT_EQ(ticks, 3);
    c->cancelAllInvokes();
    advance(3.0);
    EXPECT_EQ(ticks, 3);
}

TEST_F(RuntimeCore, DelayedCallAndCancelOne) {
    auto* c = rt->createObject("C")->addComponent<Counter>();
    int a = 0, b = 0;
    c->invoke([&] { ++a; }, 0.2f);
    auto id = c->invoke([&] { ++b; }, 0.2f);
    // Both calls are due at the same moment on the same behaviour, so the id is what tells them
    // apart. Cancelling b must leave a in place.
    c->cancelInvoke(id);
    advance(0.05);
    EXPECT_EQ(a, 0);
    advance(0.2);
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 0);
    advance(1.0);
    EXPECT_EQ(a, 1) << "a single call";
}

TEST_F(RuntimeCore, HidingTheObjectCancelsItsCalls) {
    auto* o = rt->createObject("C");
    auto* c = o->addComponent<Counter>();
    int ticks = 0;
    c->invokeRepeating([&] { ++ticks; }, 0.5f, 0.5f);
    // Hidden and shown again with no frame between. The calls are cancelled at the moment of
    // hiding, not by a later pass that looks whether the object is active, and showing does not
    // bring them back.
    o->setActive(false);
    o->setActive(true);
    advance(2.0);
    EXPECT_EQ(ticks, 0);
    EXPECT_FALSE(c->isInvoking());
}

// ---------------------------------------------------------------- messages

TEST_F(RuntimeCore, MessagesReachEveryReceiverAndGoUpwards) {
    auto* root = rt->createObject("Root");
    auto* mid = rt->createObject("Mid", root);
    auto* leaf = rt->createObject("Leaf", mid);
    auto* r = probe(root, "r");
    auto* m1 = probe(mid, "m1");
    auto* m2 = probe(mid, "m2");
    // The result is the number of handlers that ran. Mid carries two probes, hence 2, and the root
    // is not asked. Sent upwards from the leaf, which has none, the message reaches mid's two and
    // the root's one, hence 3.
    EXPECT_EQ(sendMessage(mid, "Damage", 2.5f), 2);
    EXPECT_FLOAT_EQ(m1->received, 2.5f);
    EXPECT_FLOAT_EQ(m2->received, 2.5f);
    EXPECT_FLOAT_EQ(r->received, 0.0f);
    EXPECT_EQ(sendMessage(leaf, "Damage", 1.0f), 0) << "no receiver: nothing happens";
    EXPECT_EQ(sendMessageUpwards(leaf, "Damage", 3), 3) << "an int is a fine float amount";
    EXPECT_FLOAT_EQ(r->received, 3.0f);
    EXPECT_EQ(sendMessage(mid, "Unknown"), 0);
    EXPECT_EQ(sendMessage(nullptr, "Damage", 1.0f), 0);
}

TEST_F(RuntimeCore, MessageWithWrongArgumentIsLoggedNotFatal) {
    auto* o = rt->createObject("Target");
    auto* p = probe(o, "p");
    // A refused argument does not count as a receiver and leaves the behaviour unchanged. The log
    // entry names the message, the object, the class and the expected type.
    EXPECT_EQ(sendMessage(o, "Damage", std::string("lots")), 0);
    EXPECT_FLOAT_EQ(p->received, 0.0f);
    EXPECT_TRUE(
        Log::containsFragment(LogLevel::Error, "\"Damage\" to Target (Probe) expects float"));
    EXPECT_EQ(sendMessage(o, "Ping", 5), 1) << "a handler without parameter takes any argument";
}

TEST_F(RuntimeCore, BehaviourCallbackMaskSkipsUnusedPasses) {
    // Neither behaviour is attached to an object: the mask depends on which callbacks the class
    // overrides. Counter must show the update bit and no other, or it would be visited in passes
    // where it has nothing to do.
    Counter c;
    EXPECT_EQ(c.callbackMask(), unsigned(kUpdate));
    Probe p;
    EXPECT_TRUE(p.callbackMask() & kLateUpdate);
}

}  // namespace
}  // namespace dusk

namespace dusk {
namespace {

TEST_F(RuntimeCore, ComponentLookupsInSubtreesAndScenes) {
    auto* squad = rt->createObject("Squad");
    auto* a = rt->createObject("A", squad);
    a->tag = "Enemy1";
    auto* b = rt->createObject("B", a);
    b->tag = "Enemy2";
    auto* off = rt->createObject("Off", squad);
    off->setActive(false);
    probe(a, "a");
    probe(b, "b");
    probe(off, "off");
    auto active = squad->getComponentsInChildren<Probe>();
    ASSERT_EQ(active.size(), 2u);
    EXPECT_EQ(active[0]->gameObject()->tag, "Enemy1");
    EXPECT_EQ(active[1]->gameObject()->tag, "Enemy2");
    EXPECT_EQ(squad->getComponentsInChildren<Probe>(true).size(), 3u);
    EXPECT_EQ(rt->findObjectOfType<Probe>(), a->getComponent<Probe>());
    EXPECT_EQ(rt->findObjectsOfType<Probe>().size(), 2u);

    EXPECT_EQ(rt->mainCamera(), nullptr);
    auto* cam = rt->createObject("Main Camera");
    // The main camera is found by its tag. This object has no camera component at all and is still
    // returned.
    cam->tag = "MainCamera";
    EXPECT_EQ(rt->mainCamera(), cam);
}

TEST_F(RuntimeCore, PreferencesAreWrittenAtTheEndOfTheFrameThatChangedThem) {
    auto file = dataDir / "prefs.txt";
    frames(1);
    EXPECT_FALSE(std::filesystem::exists(file));
    rt->prefs().setInt("pvp20", 1);
    rt->prefs().setFloat("normal_sensitive", 1.5f);
    frames(1);
    ASSERT_TRUE(std::filesystem::exists(file));
    // Ending the runtime first means the values read below can only come from the file, not from a
    // store that is still in memory.
    rt.reset();
    PrefStore again;
    again.open(file);
    EXPECT_EQ(again.getInt("pvp20"), 1);
    EXPECT_FLOAT_EQ(again.getFloat("normal_sensitive"), 1.5f);
    EXPECT_EQ(again.getInt("never written"), 0);
}

}  // namespace
}  // namespace dusk

// ---------------------------------------------------------------- callbacks that change things

namespace dusk {
namespace {

// Journals its callbacks as "object:callback" and runs the test's action in each.
class Hook : public Behaviour {
    DUSK_BEHAVIOUR(Hook)
  public:
    // One action shared by all hooks, so a test tells them apart by object name and callback name.
    // It usually captures the test's locals by reference and must not outlive the test body.
    static inline std::function<void(Hook&, const std::string&)> on;
    void awake() override { fire("awake"); }
    void onEnable() override { fire("enable"); }
    void onDisable() override { fire("disable"); }
    void start() override { fire("start"); }
    void onDestroy() override { fire("destroy"); }
    void declareMessages(MessageTable& t) override { t.on("Poke", &Hook::Poke); }
    void Poke() { fire("poke"); }

  private:
    // The entry is written before the action runs. Callbacks that the action sets off therefore
    // appear after the one that caused them, and nested calls can be read from the journal in
    // order.
    void fire(const std::string& what) {
        journal.push_back(gameObject()->name + ":" + what);
        if (on) on(*this, what);
    }
};

class HookTest : public RuntimeCore {
  protected:
    void TearDown() override {
        // Cleared before the base class tears down, because an object destroyed there could still
        // fire a callback into an action whose captured locals are gone.
        Hook::on = nullptr;
        RuntimeCore::TearDown();
    }
    GameObject* hooked(const std::string& name, GameObject* parent = nullptr) {
        auto* o = rt->createObject(name, parent);
        o->addComponent<Hook>();
        return o;
    }
};

TEST_F(HookTest, ShowingPassWhoseCallbacksMoveHideAndDestroy) {
    auto* root = rt->createObject("Root");
    root->setActive(false);
    hooked("A", root);
    auto* b = hooked("B", root);
    auto* c = hooked("C", root);
    auto* elsewhere = rt->createObject("Elsewhere");
    Hook::on = [&](Hook& h, const std::string& what) {
        const std::string& n = h.gameObject()->name;
        if (n == "A" && what == "awake") {
            c->setParent(elsewhere);  // out of the subtree the pass has not reached yet
            // Destruction is deferred, so B is still part of the tree and gets its awake and
            // enable when the pass reaches it. Its onDestroy follows at the end of the next frame.
            rt->destroy(b);
        }
        if (n == "B" && what == "enable") h.gameObject()->parent()->setActive(false);
    };
    root->setActive(true);
    EXPECT_FALSE(root->activeSelf());
    // A's awake moves C under an active parent, so C is set up on the spot, before A's own enable.
    // The pass then reaches B, whose enable hides the root from inside the outer setActive, and
    // both A and B are disabled again.
    EXPECT_EQ(journal, (std::vector<std::string>{"A:awake", "C:awake", "C:enable", "A:enable",
                                                 "B:awake", "B:enable", "A:disable", "B:disable"}))
        << "C set up where it went; B's hiding ended the pass";
    frames(1);
    EXPECT_EQ(countOf("B:destroy"), 1);
}

TEST_F(HookTest, DisableThatShowsTheObjectAgainLeavesItEnabled) {
    auto* o = hooked("O");
    probe(o, "p");
    Hook::on = [&](Hook& h, const std::string& what) {
        if (what == "disable") h.gameObject()->setActive(true);
    };
    journal.clear();
    // The hook was added before the probe and hears disable first. Its action shows the object
    // again before the probe's turn, so the outer call must notice this and leave the probe alone.
    o->setActive(false);
    EXPECT_TRUE(o->activeInHierarchy());
    EXPECT_EQ(journal, (std::vector<std::string>{"O:disable", "O:enable"}))
        << "the other behaviour heard nothing: for it the object never went";
}

TEST_F(HookTest, OnDestroyThatDestroysOthers) {
    auto* a = hooked("A");
    auto* b = hooked("B", a);
    hooked("C");
    rt->dontDestroyOnLoad(hooked("Keep"));
    Hook::on = [&](Hook& h, const std::string& what) {
        if (what != "destroy" || h.gameObject()->name != "B") return;
        // These requests arrive while the end-of-frame destruction is under way and must be
        // carried out in the same frame. A already contains B, so the request for the parent must
        // not destroy B a second time.
        rt->destroy(rt->find("C"));
        rt->destroy(rt->find("Keep"));
        rt->destroy(h.gameObject()->parent());  // already going
    };
    rt->destroy(b);
    frames(1);
    for (std::string n : {"A", "B", "C", "Keep"}) {
        EXPECT_EQ(rt->find(n), nullptr) << n;
        EXPECT_EQ(countOf(n + ":destroy"), 1) << n;
    }
}

TEST_F(HookTest, OnDestroyThatKeepsAChildOrAdoptsAStranger) {
    auto* dying = hooked("Dying");
    hooked("Effect", dying);
    auto* stranger = hooked("Stranger");
    Hook::on = [&](Hook& h, const std::string& what) {
        if (what != "destroy" || h.gameObject()->name != "Dying") return;
        h.gameObject()->child(0)->setParent(nullptr);  // let the effect finish on its own
        stranger->setParent(h.gameObject());
    };
    frames(1);
    journal.clear();
    rt->destroy(dying);
    frames(1);
    // Each object is disabled and destroyed before its children are visited. Effect, moved out
    // during its parent's onDestroy, therefore hears nothing, while Stranger, adopted in the same
    // callback, goes down with the dying object.
    EXPECT_EQ(journal, (std::vector<std::string>{"Dying:disable", "Dying:destroy",
                                                 "Stranger:disable", "Stranger:destroy"}));
    ASSERT_NE(rt->find("Effect"), nullptr);
    EXPECT_EQ(rt->find("Stranger"), nullptr);
    rt->destroy(rt->find("Effect"));
    frames(1);
    EXPECT_EQ(countOf("Effect:destroy"), 1);
}

TEST_F(HookTest, SceneSwitchWhoseOnDestroyCreatesDestroysAndLoads) {
    hooked("A");
    rt->dontDestroyOnLoad(hooked("Keep"));
    Hook::on = [&](Hook& h, const std::string& what) {
        if (what != "destroy" || h.gameObject()->name != "A") return;
        // Keep would outlive the switch, but an explicit request overrides that, and it is gone by
        // the time createEmptyScene returns. The load requested below only takes effect in a later
        // frame, so LevelSelection is active first.
        rt->destroy(rt->find("Keep"));
        rt->createObject("Late")->addComponent<Counter>();
        rt->loadScene("MainMenu");
    };
    rt->createEmptyScene("LevelSelection");
    EXPECT_EQ(rt->find("Keep"), nullptr);
    EXPECT_EQ(rt->find("Late"), nullptr) << "made in the old scene, gone with it";
    EXPECT_EQ(rt->activeScene()->name(), "LevelSelection");
    frames(2);  // the load asked for meanwhile is carried out (here it fails: no game components)
    EXPECT_TRUE(rt->activeScene()->name() == "MainMenu" ||
                Log::containsFragment(LogLevel::Error, "MainMenu.json"));
}

TEST_F(HookTest, MessageHandlersThatHideOrMoveTheirObject) {
    auto* up = hooked("Up");
    auto* mid = hooked("Mid", up);
    auto* leaf = hooked("Leaf", mid);
    leaf->addComponent<Hook>();  // a second receiver on the leaf
    Hook::on = [&](Hook& h, const std::string& what) {
        if (what != "poke") return;
        GameObject* o = h.gameObject();
        if (o->name == "Leaf") o->setActive(false);
        // Mid leaves its parent while its handler runs, yet Up still gets the message. The way
        // upwards must be settled before the handlers are called, as reading the parent afterwards
        // would find none and end at 2.
        if (o->name == "Mid") {
            rt->destroy(o);
            o->setParent(nullptr);
        }
    };
    EXPECT_EQ(sendMessageUpwards(leaf, "Poke"), 3) << "the leaf once (then hidden), mid, up";
    frames(1);
    EXPECT_EQ(rt->find("Mid"), nullptr);
}

TEST_F(RuntimeCore, CallsAndSequencesThatEndThemselves) {
    auto* c = rt->createObject("C")->addComponent<Counter>();
    int runs = 0;
    // Declared ahead of the call so that the lambda can capture it by reference. This works
    // because invokeRepeating does not run the call itself: the id has been assigned by the time
    // the first run reads it.
    Behaviour::CallId id = 0;
    id = c->invokeRepeating(
        [&] {
            ++runs;
            c->cancelInvoke(id);
            c->invoke([&] { ++runs; }, 0.0f);
        },
        0.0f, 0.1f);
    advance(1.0);
    EXPECT_EQ(runs, 2) << "once, then the call it left behind";

    class Ender : public Behaviour {
        DUSK_BEHAVIOUR(Ender)
      public:
        int after = 0;
        Sequence destroyAndStop() {
            co_await nextFrame();
            Runtime::current().destroy(gameObject());
            stopAllSequences();
            ++after;  // runs on to the next wait, where the frame is dropped
            co_await nextFrame();
            ++after;
        }
        Sequence stopFromItsCondition() {
            co_await waitUntil([this] {
                stopAllSequences();
                return true;
            });
            ++after;
        }
    };
    auto* e = rt->createObject("E")->addComponent<Ender>();
    e->startSequence(e->stopFromItsCondition());
    frames(1);
    // The condition returned true, but it had stopped its own sequence first. The stop wins, so
    // the body is not resumed and the counter stays at 0.
    EXPECT_EQ(e->after, 0);
    e->startSequence(e->destroyAndStop());
    frames(3);
    // The object is gone by now and e is a plain pointer that dangles, so the outcome is read from
    // the runtime and not from the counter.
    EXPECT_EQ(rt->find("E"), nullptr);
    EXPECT_EQ(rt->runningSequences(), 0u);
}

// ---------------------------------------------------------------- set-up, copies, time

TEST_F(RuntimeCore, EachSetUpCallbackComesOnceWhenItsTimeComes) {
    auto* hidden = rt->createObject("Hidden");
    hidden->setActive(false);
    probe(hidden, "created-hidden");
    auto* asleep = rt->createObject("Asleep");
    asleep->setActive(false);
    auto* disabled = probe(asleep, "disabled-early");
    disabled->setEnabled(false);
    // Awake depends on the object being active, while enable and start also need the behaviour
    // itself to be enabled. This call therefore brings awake alone; the rest waits for
    // setEnabled(true) below.
    asleep->setActive(true);  // set-up now, enable only once it is enabled
    auto* tmpl = rt->createObject("Template");
    tmpl->setActive(false);
    probe(tmpl, "hidden-template");
    auto* box = rt->createObject("Box");
    box->setActive(false);
    GameObject* copy = rt->instantiate(*tmpl);
    probe(rt->createObject("Live"), "under-hidden");
    rt->instantiate(*rt->find("Live"), box);
    // The original lives until the end of the next frame, long enough to start, so it contributes
    // one awake, enable and start. The copy under the hidden box contributes its own after the box
    // is shown, which gives the 2 expected at the end.
    rt->destroy(rt->find("Live"));
    frames(2);
    EXPECT_EQ(countOf("disabled-early:start"), 0) << "disabled before its first frame";
    EXPECT_EQ(countOf("hidden-template:awake"), 0);
    hidden->setActive(true);
    disabled->setEnabled(true);
    copy->setActive(true);
    box->setActive(true);
    frames(2);
    for (std::string label : {"created-hidden", "disabled-early", "hidden-template"}) {
        for (std::string what : {"awake", "enable", "start"})
            EXPECT_EQ(countOf(label + ":" + what), 1) << label << " " << what;
        EXPECT_EQ(countOf(label + ":update"), 2) << label;
    }
    // The live original and its copy: once each.
    for (std::string what : {"awake", "enable", "start"})
        EXPECT_EQ(countOf("under-hidden:" + what), 2) << what;
}

struct Link {
    Ref<GameObject> to;
    std::vector<Ref<GameObject>> more;
    // A plain record, not a behaviour. Listing its references here lets the visitor reach them
    // when a Link is a field of something else or an element of a list.
    void fields(FieldVisitor& v) {
        v("to", to);
        v("more", more);
    }
};

class Linker : public Behaviour {
    DUSK_BEHAVIOUR(Linker)
  public:
    Link first;
    std::vector<Link> links;
    Ref<Counter> counter;
    void fields(FieldVisitor& v) override {
        v("first", first);
        v("links", links);
        v("counter", counter);
    }
};

TEST_F(RuntimeCore, InstantiateRemapsInsideRecordsAndLists) {
    auto* outside = rt->createObject("Outside");
    auto* tmpl = rt->createObject("Squad");
    auto* a = rt->createObject("A", tmpl);
    auto* b = rt->createObject("B", a);
    auto* l = tmpl->addComponent<Linker>();
    // The template mixes references to itself, its child, its grandchild and an outside object,
    // held directly, in a record's list and in a list of records. Those inside must move to the
    // matching object in the copy, and outside must stay the same.
    l->first = {b->ref(), {a->ref(), outside->ref()}};
    l->links = {{tmpl->ref(), {b->ref()}}, {outside->ref(), {}}};
    l->counter = b->addComponent<Counter>();
    GameObject* copy = rt->instantiate(*tmpl);
    auto* cl = copy->getComponent<Linker>();
    GameObject* ca = copy->child(0);
    GameObject* cb = ca->child(0);
    EXPECT_EQ(cl->first.to.get(), cb);
    EXPECT_EQ(cl->first.more[0].get(), ca);
    EXPECT_EQ(cl->first.more[1].get(), outside);
    ASSERT_EQ(cl->links.size(), 2u);
    EXPECT_EQ(cl->links[0].to.get(), copy);
    EXPECT_EQ(cl->links[0].more[0].get(), cb);
    EXPECT_EQ(cl->links[1].to.get(), outside);
    EXPECT_EQ(cl->counter.get(), cb->getComponent<Counter>());
    EXPECT_EQ(l->links[0].more[0].get(), b) << "the template is untouched";
}

// The number exists only to make distinct types, so each instance has its own typeid to be
// registered under. All of them add to the same counter.
template <int N>
struct Tally : SceneSystem {
    explicit Tally(int& steps) : steps(steps) {}
    void fixedStep(float) override { ++steps; }
    int& steps;
};

// Adds eight systems to its scene in its first step, as a lazily made one would be.
struct Grower : SceneSystem {
    Grower(Scene& scene, int& steps) : scene(scene), steps(steps) {}
    void fixedStep(float) override {
        if (grown) return;
        grown = true;
        // Expands to eight addSystem calls, for Tally<0> to Tally<7>. They happen while the scene
        // is stepping its systems, so the collection grows during the walk.
        [&]<int... I>(std::integer_sequence<int, I...>) {
            (scene.addSystem(typeid(Tally<I>), std::make_unique<Tally<I>>(steps)), ...);
        }
        (std::make_integer_sequence<int, 8>{});
    }
    Scene& scene;
    int& steps;
    bool grown = false;
};

TEST_F(RuntimeCore, SystemsAddedDuringAStepStepFromTheNextOne) {
    int steps = 0;
    scene->addSystem(typeid(Grower), std::make_unique<Grower>(*scene, steps));
    scene->addSystem(typeid(Tally<8>), std::make_unique<Tally<8>>(steps));
    rt->frame(0.02f);
    EXPECT_EQ(steps, 1);
    rt->frame(0.02f);
    // The first frame counts only Tally<8>, as the eight newcomers sit that step out. In the
    // second, those eight and Tally<8> step once each, adding 9 for a total of 10.
    EXPECT_EQ(steps, 1 + 9);
}

TEST_F(RuntimeCore, PersistentTimersRunOnThroughASceneChange) {
    auto* keep = rt->createObject("GameState");
    rt->dontDestroyOnLoad(keep);
    auto* s = keep->addComponent<Sequencer>();
    // Moves the clock away from 0, so that a due time measured on the level clock, which the scene
    // change resets, would come out about 5 s wrong.
    advance(5.0);
    s->startSequence(s->scaled());
    int calls = 0;
    s->invoke([&] { ++calls; }, 1.0f);
    Ref<GameObject> doomed(rt->createObject("Doomed"));
    // Made persistent so that its own delayed destroy has to end it, after the scene change has
    // passed it by.
    rt->dontDestroyOnLoad(doomed.get());
    rt->destroy(doomed.get(), 1.0f);
    rt->createEmptyScene("MainMenu");
    EXPECT_EQ(rt->time().timeSinceLevelLoad, 0.0);
    advance(1.05);
    EXPECT_EQ(s->steps, (std::vector<std::string>{"begin", "after 1s", "next frame"}));
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(doomed);
    EXPECT_NEAR(rt->time().timeSinceLevelLoad, 1.05, 0.02);
    EXPECT_NEAR(rt->time().time, 6.05, 0.02);
}

}  // namespace
}  // namespace dusk

namespace dusk {
namespace {

// Switches scenes from inside its own update, as a tool script might.
class SwitchesAtOnce : public Behaviour {
    DUSK_BEHAVIOUR(SwitchesAtOnce)
  public:
    bool viaFile = false;
    int updates = 0;
    // During a frame, createEmptyScene hands back the new scene for filling, but the running one
    // stays active until the next frame. The behaviour can therefore go on using its object after
    // the call.
    void update() override {
        ++updates;
        Runtime& rt = Runtime::current();
        if (viaFile)
            rt.loadSceneNow("NightSurvival");
        else
            rt.createEmptyScene("MainMenu").createObject("Menu");
        // The behaviour and its object are still whole here.
        gameObject()->name = "StillHere";
    }
};

TEST_F(RuntimeCore, SwitchingAtOnceDuringAFrameWaitsForTheNextOne) {
    Ref<GameObject> o(rt->createObject("Switcher"));
    o->addComponent<SwitchesAtOnce>();
    rt->frame(1.0f / 60);
    ASSERT_TRUE(o);
    EXPECT_EQ(o->name, "StillHere");
    EXPECT_EQ(rt->activeScene()->name(), "Test");
    rt->frame(1.0f / 60);
    EXPECT_FALSE(o);
    EXPECT_EQ(rt->activeScene()->name(), "MainMenu");
    EXPECT_NE(rt->find("Menu"), nullptr);

    // From a file: this test registers none of the story scene's components, so the load
    // fails, and it does so in the next frame's switch, not under the running behaviour.
    rt->createEmptyScene("Test");
    Ref<GameObject> p(rt->createObject("Switcher"));
    p->addComponent<SwitchesAtOnce>()->viaFile = true;
    // Drops earlier log lines, so that a "Scene load failed" found below must come from this load.
    // It has to be missing after the first frame and present after the second.
    Log::clearLines();
    rt->frame(1.0f / 60);
    EXPECT_TRUE(p);
    EXPECT_FALSE(Log::containsFragment(LogLevel::Error, "Scene load failed"));
    rt->frame(1.0f / 60);
    EXPECT_TRUE(Log::containsFragment(LogLevel::Error, "Scene load failed"));
    EXPECT_EQ(rt->activeScene()->name(), "Test") << "a failed load keeps the scene running";
}

}  // namespace
}  // namespace dusk
