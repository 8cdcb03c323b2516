// The frame, activation, lookups, copies, destruction, sequences, calls and messages.
#include "engine/core/prefs.h"
#include "engine/core/runtime.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/runtime_fixture.h"

namespace dusk {
namespace {

std::vector<std::string> journal;

// Records every callback it gets as "name:callback".
class Probe : public Behaviour {
    DUSK_BEHAVIOUR(Probe)
  public:
    // Set-up runs inside addComponent, so the label must be known before.
    static inline std::string nextLabel = "p";
    std::string label = nextLabel;
    Ref<GameObject> target;
    int damage = 0;
    float received = 0;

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
        journal.clear();
    }
    Probe* probe(GameObject* o, std::string label) {
        Probe::nextLabel = std::move(label);
        return o->addComponent<Probe>();
    }
    int countOf(const std::string& entry) {
        return static_cast<int>(std::count(journal.begin(), journal.end(), entry));
    }
};

TEST_F(RuntimeCore, FrameRunsPassesInOrderAndStartsOnce) {
    auto* o = rt->createObject("A");
    probe(o, "a");
    EXPECT_EQ(journal, (std::vector<std::string>{"a:awake", "a:enable"}));
    journal.clear();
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
    struct Case {
        float timeScale;
        float step;
        int fixed;
    } cases[] = {// the accrued remainder carries over from one frame to the next
                 {1.0f, 0.05f, 2},
                 {1.0f, 0.005f, 0},
                 {1.0f, 0.005f, 1},
                 {0.0f, 0.1f, 0},
                 {2.0f, 0.02f, 2}};
    for (auto c : cases) {
        journal.clear();
        rt->time().timeScale = c.timeScale;
        rt->frame(c.step);
        EXPECT_EQ(countOf("a:fixed"), c.fixed) << c.timeScale << " " << c.step;
    }
}

TEST_F(RuntimeCore, TimeValuesAndTimeScale) {
    rt->time().timeScale = 0.5f;
    rt->frame(0.1f);
    EXPECT_FLOAT_EQ(rt->time().deltaTime, 0.05f);
    EXPECT_FLOAT_EQ(rt->time().unscaledDeltaTime, 0.1f);
    EXPECT_NEAR(rt->time().time, 0.05, 1e-6);
    EXPECT_NEAR(rt->time().unscaledTime, 0.1, 1e-6);
    rt->time().timeScale = 0.0f;
    rt->frame(0.1f);
    EXPECT_NEAR(rt->time().time, 0.05, 1e-6) << "scaled time stands still";
    EXPECT_NEAR(rt->time().unscaledTime, 0.2, 1e-6);
}

TEST_F(RuntimeCore, AddedDuringUpdateStartsNextFrame) {
    class Spawner : public Behaviour {
        DUSK_BEHAVIOUR(Spawner)
      public:
        bool done = false;
        void update() override {
            if (done) return;
            done = true;
            auto* o = Runtime::current().createObject("Spawned");
            Probe::nextLabel = "s";
            o->addComponent<Probe>();
        }
    };
    rt->createObject("A")->addComponent<Spawner>();
    rt->frame(0.016f);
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
    b->setParent(a, true);
    EXPECT_NEAR(glm::distance(b->position(), glm::vec3(1, 2, 3)), 0.0f, 1e-5f);
    auto* c = rt->createObject("C");
    c->localPosition = {1, 0, 0};
    c->setParent(a, false);
    EXPECT_NEAR(glm::distance(c->position(), glm::vec3(10, 0, -1)), 0.0f, 1e-5f);
    c->setParent(nullptr, true);
    EXPECT_NEAR(glm::distance(c->localPosition, glm::vec3(10, 0, -1)), 0.0f, 1e-5f);
}

TEST_F(RuntimeCore, PersistentObjectsSurviveSceneChanges) {
    Ref<GameObject> keep(rt->createObject("GameState"));
    Ref<GameObject> lose(rt->createObject("Level"));
    rt->dontDestroyOnLoad(keep.get());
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
    EXPECT_EQ(sendMessage(o, "Damage", std::string("lots")), 0);
    EXPECT_FLOAT_EQ(p->received, 0.0f);
    EXPECT_TRUE(
        Log::containsFragment(LogLevel::Error, "\"Damage\" to Target (Probe) expects float"));
    EXPECT_EQ(sendMessage(o, "Ping", 5), 1) << "a handler without parameter takes any argument";
}

TEST_F(RuntimeCore, BehaviourCallbackMaskSkipsUnusedPasses) {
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
    rt.reset();
    PrefStore again;
    again.open(file);
    EXPECT_EQ(again.getInt("pvp20"), 1);
    EXPECT_FLOAT_EQ(again.getFloat("normal_sensitive"), 1.5f);
    EXPECT_EQ(again.getInt("never written"), 0);
}

}  // namespace
}  // namespace dusk
