// The tag index and the cached world placement agree with the tree after every kind of
// change: each step of a scripted history is checked against a fresh walk and a fresh
// product of local matrices.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <glm/gtc/matrix_transform.hpp>
#include <string>
#include <vector>

#include "engine/core/runtime.h"
#include "engine/core/scene.h"
#include "tests/support/runtime_fixture.h"

namespace dusk {
namespace {

// Checks the answers the runtime keeps between calls (tag index, lists by type, named lookup,
// world matrices) against slow ones worked out anew. Most tests hold a table of named steps that
// run in order on one runtime, with a comparison after each. That comparison also fills the
// caches, so the next step starts from a warm cache and a missed invalidation shows up as a stale
// answer. Later steps build on the tree and the pointers left by earlier ones, so the tables can
// not be reordered freely.
class Lookups : public test::RuntimeTest {
  protected:
    // What a whole-tree walk finds: the oracle for the index.
    std::vector<GameObject*> walked(std::string_view tag) const {
        std::vector<GameObject*> out;
        // The walk visits active objects only, so hidden ones are absent from the expected answer
        // too. Returning true keeps it going to the end.
        rt->forEachActiveObject([&](GameObject& o) {
            if (o.tag == tag) out.push_back(&o);
            return true;
        });
        return out;
    }
    void expectIndexMatchesTree() {
        // No object has the tag GameController until a late step, so the empty answer and the null
        // one are checked as well.
        for (const char* tag : {"Enemy", "Ally", "GameController", "Untagged"}) {
            SCOPED_TRACE(tag);
            auto all = walked(tag);
            // Vectors compare element by element, so the index has to give tree order and not just
            // the right set.
            EXPECT_EQ(rt->findAllWithTag(tag), all);
            EXPECT_EQ(rt->findWithTag(tag), all.empty() ? nullptr : all.front());
        }
    }
    GameObject* make(const char* name, const char* tag, GameObject* parent = nullptr) {
        GameObject* o = rt->createObject(name, parent);
        // The tag is set by plain assignment after the object exists, so the index has to notice a
        // write to the member itself.
        o->tag = tag;
        return o;
    }
};

TEST_F(Lookups, TagIndexFollowsEveryChangeOfTheTree) {
    GameObject* squad = make("Squad", "Untagged");
    GameObject* e1 = make("E1", "Enemy", squad);
    GameObject* e2 = make("E2", "Enemy", squad);
    GameObject* a1 = make("A1", "Ally");
    make("Gun", "Enemy", e2);
    GameObject* prefab = nullptr;
    // The steps capture by reference because one assigns prefab and the next one uses it.
    const std::vector<std::pair<const char*, std::function<void()>>> steps = {
        {"made", [] {}},
        {"tag changed", [&] { e1->tag = "Ally"; }},
        {"tag changed back", [&] { e1->tag = "Enemy"; }},
        {"later object moved first", [&] { e2->setParent(nullptr); }},
        {"subtree hidden", [&] { squad->setActive(false); }},
        {"subtree shown", [&] { squad->setActive(true); }},
        {"copied", [&] { prefab = rt->instantiate(*e2, squad); }},
        {"copy retagged", [&] { prefab->tag = "GameController"; }},
        {"made persistent", [&] { rt->dontDestroyOnLoad(a1); }},
        {"destroyed (still found this frame)", [&] { rt->destroy(e1); }},
        {"frame ran", [&] { frames(1); }},
        {"scene switched", [&] { rt->createEmptyScene("Next"); }},
        {"new scene's objects", [&] { make("Boss", "Enemy"); }},
    };
    for (auto& [what, step] : steps) {
        SCOPED_TRACE(what);
        step();
        expectIndexMatchesTree();
    }
    // E1 had its Enemy tag back before it was destroyed, so A1 is the only Ally left.
    EXPECT_EQ(rt->findWithTag("Ally"), a1) << "the persistent object outlived the switch";
}

class Marker : public Behaviour {
    DUSK_BEHAVIOUR(Marker)
};
class SubMarker : public Marker {
    DUSK_BEHAVIOUR(SubMarker)
};

// The live lists (what the renderer reads) and the lists by type in tree order (what the
// lookups return) hold exactly the enabled markers on active objects, derived kinds too,
// whatever happened to the tree; a list first asked for late finds what is live already.
TEST_F(Lookups, LiveListsByTypeFollowEveryChangeOfTheTree) {
    // Activity is filtered by the walk and enabled markers by hand, so the expected answer uses
    // neither of the lists under test.
    auto oracle = [&] {
        std::vector<Marker*> out;
        rt->forEachActiveObject([&](GameObject& o) {
            for (auto* m : o.getComponents<Marker>())
                if (m->enabled()) out.push_back(m);
            return true;
        });
        return out;
    };
    // Sorting by address compares the live list as a set, since its order is not part of the
    // check. Copying into Marker pointers also lets a list of SubMarker go through the same
    // function.
    auto sorted = [](auto list) {
        std::vector<Marker*> v(list.begin(), list.end());
        std::sort(v.begin(), v.end());
        return v;
    };
    GameObject* a = rt->createObject("A");
    GameObject* b = rt->createObject("B", a);
    GameObject* c = rt->createObject("C");
    GameObject* copy = nullptr;
    Marker* onB = nullptr;
    // B moves under the copy before A is destroyed, so its marker has to outlive A. The copy is
    // persistent by then and takes B across the scene switch, while C and its SubMarker go with
    // the old scene.
    const std::vector<std::pair<const char*, std::function<void()>>> steps = {
        {"none yet", [] {}},
        {"added", [&] { onB = b->addComponent<Marker>(); }},
        {"added before it in tree order", [&] { a->addComponent<Marker>(); }},
        {"a derived kind", [&] { c->addComponent<SubMarker>(); }},
        {"disabled", [&] { onB->setEnabled(false); }},
        {"enabled again", [&] { onB->setEnabled(true); }},
        {"parent hidden", [&] { a->setActive(false); }},
        {"parent shown", [&] { a->setActive(true); }},
        {"copied", [&] { copy = rt->instantiate(*a); }},
        {"moved under the copy", [&] { b->setParent(copy); }},
        {"made persistent", [&] { rt->dontDestroyOnLoad(copy); }},
        {"destroyed",
         [&] {
             rt->destroy(a);
             frames(1);
         }},
        {"scene switched", [&] { rt->createEmptyScene("Next"); }},
    };
    // There are 13 steps and 13 / 2 is 6, so the SubMarker list is first asked for after "enabled
    // again", two steps after the SubMarker was added. It has to find that one without having seen
    // it arrive.
    std::size_t step = 0;
    for (auto& [what, run] : steps) {
        SCOPED_TRACE(what);
        run();
        auto all = oracle();
        // Compared in tree order, unlike the live list below.
        EXPECT_EQ(rt->objectsOfType<Marker>(), all);
        EXPECT_EQ(rt->findObjectOfType<Marker>(), all.empty() ? nullptr : all.front());
        EXPECT_EQ(sorted(rt->liveList<Marker>()), sorted(all));
        // Asked for the first time half-way, then kept.
        if (++step >= steps.size() / 2) {
            std::vector<Marker*> subs;
            for (Marker* m : all)
                if (dynamic_cast<SubMarker*>(m)) subs.push_back(m);
            EXPECT_EQ(sorted(rt->liveList<SubMarker>()), sorted(subs));
        }
    }
}

// A named lookup answers what find() answers, and then keeps its object while it stays
// (a namesake that comes to stand before it in the tree is not looked for); it finds anew
// when the object is renamed, hidden, destroyed or gone with its scene.
TEST_F(Lookups, NamedLookupKeepsItsObjectAndFindsAnewWhenItGoes) {
    // One lookup serves all the steps, so what it answers depends on the object it kept from the
    // step before.
    NamedLookup lookup("GameContoller");
    GameObject* first = rt->createObject("GameContoller");
    GameObject* second = nullptr;
    // The expected object is a function and not a pointer because second is still null when the
    // table is built.
    struct Step {
        const char* what;
        std::function<void()> run;
        std::function<GameObject*()> expected;
    };
    const std::vector<Step> steps = {
        {"found", [] {}, [&] { return first; }},
        {"a namesake after it", [&] { second = rt->createObject("GameContoller"); },
         [&] { return first; }},
        {"renamed", [&] { first->name = "Other"; }, [&] { return second; }},
        {"named so again before the one kept", [&] { first->name = "GameContoller"; },
         [&] { return second; }},
        {"kept one hidden", [&] { second->setActive(false); }, [&] { return first; }},
        {"destroyed",
         [&] {
             // The second object is still hidden at this point, so once the frame has removed the
             // first no active bearer of the name is left.
             rt->destroy(first);
             frames(1);
         },
         [] { return nullptr; }},
        {"shown again", [&] { second->setActive(true); }, [&] { return second; }},
        {"scene switched", [&] { rt->createEmptyScene("Next"); }, [] { return nullptr; }},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.run();
        EXPECT_EQ(lookup.get(*rt), step.expected());
    }
}

// The world placement, multiplied out from the local values up the parent chain.
glm::mat4 fromScratch(const GameObject& o) {
    glm::mat4 m = o.localMatrix();
    // Each parent goes on the left, so for L2 under L1 under L0 the product is L0 * L1 * L2.
    for (const GameObject* p = o.parent(); p; p = p->parent()) m = p->localMatrix() * m;
    return m;
}

TEST_F(Lookups, CachedWorldPlacementFollowsEveryKindOfChange) {
    // A chain of four, each link one unit along x from its parent, so a change near the root has
    // to reach caches several levels down.
    std::vector<GameObject*> chain{rt->createObject("L0")};
    for (int i = 1; i < 4; ++i) {
        chain.push_back(rt->createObject("L" + std::to_string(i), chain.back()));
        chain.back()->localPosition = {1.0f, 0.0f, 0.0f};
    }
    GameObject* other = rt->createObject("Other");
    other->localPosition = {0.0f, 5.0f, 0.0f};
    GameObject* leaf = chain.back();
    const glm::quat quarter = glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 1, 0));
    // The steps reach the local values in different ways: whole assignment, compound operators, a
    // world setter, re-parenting, and at the end a copy from another object's field. Each has to
    // make the cached matrices below it stale.
    const std::vector<std::pair<const char*, std::function<void()>>> steps = {
        {"built", [] {}},
        {"root moved",
         [&] {
             chain[0]->localPosition = {10.0f, 0.0f, 0.0f};
         }},
        {"middle turned", [&] { chain[1]->localRotation = quarter; }},
        {"root scaled twice before a read",
         [&] {
             // Two writes with no read between them: a scale of 1 would become 2 and then 3, and
             // the next read has to see both.
             chain[0]->localScale *= 2.0f;
             chain[0]->localScale += glm::vec3(1.0f);
         }},
        {"leaf moved by world position",
         [&] {
             // The expected matrix is built from local values, so the world position has to be
             // turned into a local one under a parent that is by now rotated and scaled.
             leaf->setPosition({3.0f, 4.0f, 5.0f});
         }},
        {"middle re-parented keeping local", [&] { chain[2]->setParent(other, false); }},
        {"middle re-parented keeping world", [&] { chain[2]->setParent(chain[1], true); }},
        {"new parent moved",
         [&] {
             other->localPosition = {0.0f, -5.0f, 2.0f};
         }},
        {"copied from a plain value", [&] { chain[1]->localPosition = other->localPosition; }},
    };
    for (auto& [what, step] : steps) {
        SCOPED_TRACE(what);
        step();
        // Reading every link fills every cache again before the next step changes something.
        for (GameObject* o : chain) {
            SCOPED_TRACE(o->name);
            const glm::mat4 want = fromScratch(*o);
            // glm matrices are indexed by column first. The tolerance allows for rounding, as the
            // two products may be multiplied in a different order.
            for (int c = 0; c < 4; ++c)
                for (int r = 0; r < 4; ++r) EXPECT_NEAR(o->worldMatrix()[c][r], want[c][r], 1e-4f);
            // Column 3 of the matrix holds the translation, which position() has to agree with.
            EXPECT_NEAR(glm::distance(o->position(), glm::vec3(want[3])), 0.0f, 1e-4f);
        }
    }
}

}  // namespace
}  // namespace dusk
