// Programmer mistakes are refused with a logged check in every build type, and the game
// reaches the runtime through the context of its objects.
#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/check.h"
#include "engine/core/context.h"
#include "engine/core/hit.h"
#include "engine/core/messages.h"
#include "engine/core/runtime.h"
#include "tests/support/runtime_fixture.h"

namespace dusk {
namespace {

// Each test commits a misuse on the fixture's runtime, then reads the log back and compares the
// state with what it was before the call. Both halves matter: the logged line shows that the
// misuse was noticed, the unchanged tree, clock or handle that nothing was half done. Tests that
// repeat a misuse, or whose setup logs a check itself, clear the log first so that their counts
// start at zero. Two tests run a second runtime beside the fixture's to show that objects stay
// with, and reach, their own.
class Invariants : public test::RuntimeTest {
  protected:
    // The error lines of failed checks logged since the test began.
    std::vector<std::string> checkLines() const {
        std::vector<std::string> out;
        for (auto& l : Log::lines())
            if (l.level == LogLevel::Error && l.text.rfind("Check failed: ", 0) == 0)
                out.push_back(l.text);
        return out;
    }
};

TEST_F(Invariants, FailedCheckLogsReasonConditionFileAndLineAndYieldsFalse) {
    // The counter may already hold failures from earlier tests in this process, so only the
    // difference is compared.
    const std::size_t before = checkFailures();
    int value = 3;
    EXPECT_TRUE(DUSK_CHECK(value == 3, "never logged"));
    // The expected text needs the line of the very next statement, so nothing may be put between
    // these two lines.
    const int line = __LINE__ + 1;
    EXPECT_FALSE(DUSK_CHECK(value == 4, "the value is four"));
    EXPECT_FALSE(DUSK_CHECK(value < 0));
    ASSERT_EQ(checkLines().size(), 2u);
    EXPECT_EQ(checkLines()[0],
              "Check failed: the value is four (value == 4) at "
              "tests/engine/core/invariants_test.cpp:" +
                  std::to_string(line));
    // Without a reason the condition itself follows the prefix.
    EXPECT_EQ(checkLines()[1].rfind("Check failed: value < 0 at tests/engine/core/", 0), 0u);
    EXPECT_EQ(checkFailures(), before + 2);
}

TEST_F(Invariants, ReparentingIntoOwnSubtreeIsRefusedAndTheTreeStaysWhole) {
    auto* a = rt->createObject("A");
    auto* b = rt->createObject("B", a);
    auto* c = rt->createObject("C", b);
    a->localPosition = {1, 2, 3};
    // Itself, its child and its grandchild: cycles of one, two and three links.
    for (GameObject* target : {a, b, c}) {
        SCOPED_TRACE(target->name);
        Log::clearLines();
        a->setParent(target);
        EXPECT_EQ(checkLines().size(), 1u);
        EXPECT_NE(checkLines().at(0).find("can not become its own descendant"), std::string::npos);
        EXPECT_EQ(a->parent(), nullptr);
        EXPECT_EQ(c->path(), "A/B/C");
        // Re-parenting can rewrite local values to keep the world placement, so a refused move has
        // to stop before that.
        EXPECT_EQ(a->localPosition, glm::vec3(1, 2, 3));
    }
    frames(2);  // walks of the tree end: no cycle was made
    EXPECT_EQ(rt->find("C"), c);
    c->setParent(nullptr);  // a legal move still works
    EXPECT_EQ(c->parent(), nullptr);
    EXPECT_EQ(b->childCount(), 0u);
}

// Runs one of the frame entry points from inside its own update.
class Reentrant : public Behaviour {
    DUSK_BEHAVIOUR(Reentrant)
  public:
    // Picks the entry point that update() calls: 0 is frame, 1 is runFor, 2 is runFrames.
    int how = 0;
    int updates = 0;
    void update() override {
        // Counted before the nested call, so a nested frame that got through would push the count
        // above the outer frames.
        ++updates;
        Runtime& r = context().runtime();
        if (how == 0) r.frame(0.1f);
        if (how == 1) r.runFor(1.0);
        if (how == 2) r.runFrames(10);
    }
};

TEST_F(Invariants, FrameRunFromInsideAFrameIsRefused) {
    for (int how = 0; how < 3; ++how) {
        SCOPED_TRACE(how);
        Log::clearLines();
        auto* r = rt->createObject("R")->addComponent<Reentrant>();
        r->how = how;
        const auto frameBefore = rt->time().frameCount;
        frames(2);
        EXPECT_EQ(rt->time().frameCount, frameBefore + 2) << "only the outer frames ran";
        EXPECT_EQ(r->updates, 2);
        // One line for each outer frame: runFor and runFrames are refused as a whole, not once for
        // every step they would have made.
        ASSERT_EQ(checkLines().size(), 2u);
        EXPECT_NE(checkLines()[0].find("a frame does not run inside another frame"),
                  std::string::npos);
        // Without this the old component would go on making refused calls in the next round and
        // add its lines to that count.
        rt->destroy(r->gameObject());
        frames(1);
    }
}

// The id tells which of two systems of the same type was kept.
struct MarkerSystem final : SceneSystem {
    int id = 0;
    explicit MarkerSystem(int i) : id(i) {}
};

TEST_F(Invariants, OtherMisusesAreRefusedWithTheirCheck) {
    // A second system of one type: the first one, which others may hold, stays.
    scene->addSystem(typeid(MarkerSystem), std::make_unique<MarkerSystem>(1));
    scene->addSystem(typeid(MarkerSystem), std::make_unique<MarkerSystem>(2));
    ASSERT_NE(scene->system<MarkerSystem>(), nullptr);
    EXPECT_EQ(scene->system<MarkerSystem>()->id, 1);

    // A parent from another scene: the new object becomes a root of the scene asked.
    GameObject* kept = rt->createObject("Kept");
    // This takes the object out of the test's scene, which makes it a foreign parent for the call
    // below.
    rt->dontDestroyOnLoad(kept);
    GameObject* o = scene->createObject("Stray", kept);
    EXPECT_EQ(o->parent(), nullptr);
    EXPECT_EQ(o->scene(), scene);
    EXPECT_EQ(kept->childCount(), 0u);

    // A step of zero would never end a timed run.
    const double before = rt->time().unscaledTime;
    rt->runFor(1.0, 0.0f);
    EXPECT_EQ(rt->time().unscaledTime, before);

    // The log was not cleared between the misuses, so their lines stand in the order of the calls,
    // one for each.
    auto lines = checkLines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_NE(lines[0].find("one system of each type"), std::string::npos);
    EXPECT_NE(lines[1].find("another scene"), std::string::npos);
    EXPECT_NE(lines[2].find("positive step"), std::string::npos);
}

TEST_F(Invariants, ObjectsStayInTheirOwnRuntime) {
    auto cfg = config();
    cfg.dataDir.clear();
    Runtime other(cfg);
    GameObject* there = other.createObject("There");
    GameObject* here = rt->createObject("Here");
    // Constructing a second runtime logs a failed check of its own, so the log is cleared only
    // after that.
    Log::clearLines();
    here->setParent(there);
    rt->destroy(there);
    rt->dontDestroyOnLoad(there);
    EXPECT_EQ(checkLines().size(), 3u);
    EXPECT_EQ(here->parent(), nullptr);
    EXPECT_EQ(here->scene(), scene);
    EXPECT_FALSE(there->destroyPending());
    EXPECT_EQ(there->scene(), other.activeScene());
    // A destroy wrongly queued in this runtime would be carried out by this frame.
    frames(1);
    EXPECT_EQ(other.find("There"), there);
}

TEST_F(Invariants, ASlotWhoseGenerationsAreUsedUpIsNeverReused) {
    auto first = std::make_unique<GameObject>("Old");
    const Handle old = first->handle();
    // At 4294967295 one more step would wrap a 32-bit generation to 0, and handles given out long
    // ago could match again. The slot has to be retired instead.
    detail::ageSlotForTests(old, std::numeric_limits<std::uint32_t>::max());
    const Handle aged{old.index, std::numeric_limits<std::uint32_t>::max()};
    first.reset();
    // Each object dies at the end of its turn, so its own slot may come round again, but the aged
    // one must not.
    for (int i = 0; i < 3; ++i) {
        GameObject fresh("New");
        EXPECT_NE(fresh.handle().index, old.index);
        EXPECT_EQ(Object::resolve(aged), nullptr);
        EXPECT_EQ(Object::resolve(old), nullptr);
    }
}

TEST_F(Invariants, ObjectsReachTheContextOfTheRuntimeThatHoldsThem) {
    auto* holder = rt->createObject("Holder");
    auto* probe = holder->addComponent<Reentrant>();
    // Disabled, so its update() would not run, yet the context has to be reachable all the same.
    probe->setEnabled(false);
    EXPECT_EQ(&probe->context(), &rt->context());
    EXPECT_EQ(&holder->context().runtime(), rt.get());
    EXPECT_EQ(&probe->context().prefs(), &rt->prefs());
    EXPECT_EQ(&probe->context().time(), &rt->time());
    EXPECT_EQ(probe->context().input(), nullptr) << "nothing installed in an engine test";
    EXPECT_EQ(probe->context().services(), nullptr);

    // A second runtime is refused as the process's one, yet its own objects reach it.
    Log::clearLines();
    auto cfg = config();
    cfg.dataDir.clear();
    Runtime second(cfg);
    EXPECT_EQ(checkLines().size(), 1u);
    EXPECT_EQ(&Runtime::current(), rt.get());
    GameObject* there = second.createObject("There");
    EXPECT_EQ(&there->context().runtime(), &second);
    // The second runtime must not take over the objects of the first.
    EXPECT_EQ(&probe->context().runtime(), rt.get());
}

// A receiver of "Damage1" that notes the mark of its own runtime and of another one.
class MarkReader : public Behaviour {
    DUSK_BEHAVIOUR(MarkReader)
  public:
    const Context* other = nullptr;
    std::vector<std::pair<bool, bool>> seen;  // (own runtime's mark, the other's)
    void Damage1(float) { seen.emplace_back(hitIsPlayers(context()), hitIsPlayers(*other)); }
    void declareMessages(MessageTable& t) override { t.on("Damage1", &MarkReader::Damage1); }
};

TEST_F(Invariants, TheHitMarkAndTheInstalledPartsBelongToOneRuntime) {
    auto cfg = config();
    cfg.dataDir.clear();
    Log::clearLines();
    Runtime second(cfg);
    auto* reader = rt->createObject("Box")->addComponent<MarkReader>();
    reader->other = &second.context();
    sendHit(&reader->object(), 1.0f, HitSource::Player);
    sendHit(&reader->object(), 1.0f, HitSource::Unmarked);
    using Seen = std::vector<std::pair<bool, bool>>;
    EXPECT_EQ(reader->seen, (Seen{{true, false}, {false, false}}));
    EXPECT_FALSE(hitIsPlayers(rt->context())) << "unmarked once the delivery is over";

    // An installer runs on each runtime made after it, and what it keeps goes with that one.
    static int made = 0, gone = 0;
    struct Part {
        Part() { ++made; }
        ~Part() { ++gone; }
    };
    Context::registerInstaller([](Context& cx) { cx.keep(std::make_shared<Part>()); });
    EXPECT_EQ(made, 0) << "runtimes made before are not touched";
    {
        Runtime third(cfg);
        EXPECT_EQ(made, 1);
        EXPECT_EQ(gone, 0);
    }
    EXPECT_EQ(gone, 1);
}

}  // namespace
}  // namespace dusk
