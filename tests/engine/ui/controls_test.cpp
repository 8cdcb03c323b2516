// Buttons, sliders and control groups: what reaches the bound operations, when a control can
// not be used, and the problems validate() finds, also through a scene file.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

#include "engine/core/scene_file.h"
#include "engine/ui/ui.h"
#include "tests/support/runtime_fixture.h"

namespace dusk {
namespace {

// Answers the operations the controls are bound to and records what it got.
class MenuProbe : public Behaviour {
    DUSK_BEHAVIOUR(MenuProbe)
  public:
    std::vector<int> picks;
    std::vector<float> volumes;
    // These names are the texts that bindings refer to. The handler's parameter type differs: Pick
    // takes the whole number stored in the binding, SetVolume the slider's value.
    void declareMessages(MessageTable& t) override {
        t.on("Pick", &MenuProbe::pick);
        t.on("SetVolume", &MenuProbe::setVolume);
    }
    void pick(int level) { picks.push_back(level); }
    void setVolume(float v) { volumes.push_back(v); }
};

// Builds a small menu in which a button sits inside two nested control groups and is bound to a
// probe that records what it receives. Tests change the button, the groups or the bindings, click
// or set values, and compare the probe's record with what plain listeners heard. The scene file
// fixture further down repeats the click with bindings read from JSON, where a faulty binding must
// stop the load.
class ControlsTest : public test::RuntimeTest {
  protected:
    void SetUp() override {
        RuntimeTest::SetUp();
        registerUiComponents();
        registerComponent<MenuProbe>();
        canvas = rt->createObject("Canvas");
        outer = canvas->addComponent<ControlGroup>();
        // Canvas holds Panel and Menu, and the button is added inside Panel. The button is
        // therefore governed by both groups, while the probe lies outside Panel and is not hidden
        // or copied along with it.
        panel = rt->createObject("Panel", canvas);
        inner = panel->addComponent<ControlGroup>();
        menu = rt->createObject("Menu", canvas)->addComponent<MenuProbe>();
        button = rt->createObject("Ok", panel)->addComponent<Button>();
        // The same operation is bound twice with different arguments, so the record {3, 5} shows
        // both that each binding ran and in which order.
        button->onClick = {{menu->gameObject(), "Pick", 3}, {menu->gameObject(), "Pick", 5}};
    }

    GameObject* canvas = nullptr;
    GameObject* panel = nullptr;
    ControlGroup* outer = nullptr;
    ControlGroup* inner = nullptr;
    MenuProbe* menu = nullptr;
    Button* button = nullptr;
};

TEST_F(ControlsTest, ClickDeliversEachBoundOperationWithItsArgument) {
    int listened = 0;
    button->clickListeners.add([&] { ++listened; });
    EXPECT_TRUE(button->click());
    EXPECT_EQ(menu->picks, (std::vector<int>{3, 5}));
    EXPECT_EQ(listened, 1);
}

TEST_F(ControlsTest, SetActiveShowsAndHidesTheTargetWithoutABehaviour) {
    GameObject* help = rt->createObject("Help", canvas);
    help->setActive(false);
    // Nothing on Help or Panel answers SetActive as a behaviour; the target object handles it
    // itself, with 1 to show and 0 to hide. The second call hides the panel that contains the very
    // button being clicked, and the click must still count as done.
    button->onClick = {{help, "SetActive", 1}, {panel, "SetActive", 0}};
    std::vector<std::string> problems;
    button->validate(problems);
    // The message is evaluated only when the check fails, so front() is never called on an empty
    // list.
    EXPECT_TRUE(problems.empty()) << problems.front();
    EXPECT_TRUE(button->click());
    EXPECT_TRUE(help->activeSelf()) << "a hidden target can be shown";
    EXPECT_FALSE(panel->activeSelf()) << "the button's own panel hides";
}

TEST_F(ControlsTest, CopiesKeepTheBindingsButNotTheListenersOfCode) {
    int listened = 0;
    button->clickListeners.add([&] { ++listened; });
    // The bindings point to Menu, which is outside the copied object, so the copy's click reaches
    // the same probe. The listener was added by code and belongs to the original alone.
    GameObject* copy = rt->instantiate(*button->gameObject(), panel);
    auto* second = copy->getComponent<Button>();
    EXPECT_EQ(second->clickListeners.size(), 0u);
    EXPECT_TRUE(second->click());
    EXPECT_EQ(menu->picks, (std::vector<int>{3, 5}));
    EXPECT_EQ(listened, 0);
}

TEST_F(ControlsTest, ClickDoesNothingWhenTheButtonOrItsGroupsForbidIt) {
    struct Case {
        const char* name;
        bool buttonInteractable, buttonEnabled, buttonActive;
        bool outerInteractable, outerEnabled;
        bool innerInteractable, innerIgnoresParents;
        bool clicks;
    };
    // Groups are asked from the button outwards. A group that ignores its parents ends the search
    // after its own answer: it shuts out a forbidding outer group but can still forbid the click
    // itself. A disabled group is passed over, so its interactable = false has no effect.
    const Case cases[] = {
        {"all allowed", true, true, true, true, true, true, false, true},
        {"button not interactable", false, true, true, true, true, true, false, false},
        {"button disabled", true, false, true, true, true, true, false, false},
        {"button hidden", true, true, false, true, true, true, false, false},
        {"outer group forbids", true, true, true, false, true, true, false, false},
        {"inner group forbids", true, true, true, true, true, false, false, false},
        {"inner group ignores the outer", true, true, true, false, true, true, true, true},
        {"ignoring parents still obeys itself", true, true, true, true, true, false, true, false},
        {"a disabled group does not count", true, true, true, false, false, true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        menu->picks.clear();
        // Every switch is set again in each round, so a case does not depend on the one before it.
        button->interactable = c.buttonInteractable;
        button->setEnabled(c.buttonEnabled);
        button->gameObject()->setActive(c.buttonActive);
        outer->interactable = c.outerInteractable;
        outer->setEnabled(c.outerEnabled);
        inner->interactable = c.innerInteractable;
        inner->ignoreParentGroups = c.innerIgnoresParents;
        EXPECT_EQ(button->isInteractable(), c.clicks);
        EXPECT_EQ(button->click(), c.clicks);
        // Two picks per click because the button has two bindings; a refused click must run
        // neither of them.
        EXPECT_EQ(menu->picks.size(), c.clicks ? 2u : 0u);
    }
}

TEST_F(ControlsTest, GroupAlphaAndRaycastsFollowTheGoverningGroups) {
    // Alphas multiply along the chain: 0.5 outer times 1 inner is 0.5, then 0.5 times 0.5 is 0.25.
    // Once the inner group ignores its parents, its own 0.5 is all that counts.
    outer->setAlpha(0.5f);
    inner->setAlpha(3.0f);  // clamped to 1
    EXPECT_FLOAT_EQ(inner->alpha(), 1.0f);
    GameObject* ok = button->gameObject();
    EXPECT_FLOAT_EQ(ControlGroup::groupAlpha(*ok), 0.5f);
    inner->setAlpha(0.5f);
    EXPECT_FLOAT_EQ(ControlGroup::groupAlpha(*ok), 0.25f);
    inner->ignoreParentGroups = true;
    EXPECT_FLOAT_EQ(ControlGroup::groupAlpha(*ok), 0.5f);

    outer->blocksRaycasts = false;
    EXPECT_TRUE(ControlGroup::groupsBlockRaycasts(*ok));  // the outer one is ignored now
    inner->ignoreParentGroups = false;
    // The inner group still blocks, so one governing group that does not is enough to let raycasts
    // through.
    EXPECT_FALSE(ControlGroup::groupsBlockRaycasts(*ok));
}

TEST_F(ControlsTest, ValidateNamesTheFaultyCall) {
    struct Case {
        BoundCall call;
        const char* problem;  // empty: none
    };
    GameObject* m = menu->gameObject();
    // A problem gives the index of the call in onClick and the full path of its target. The last
    // case aims at Canvas, which holds nothing but a group: the search stays on the target and
    // does not go down to Menu, which would answer.
    const Case cases[] = {
        {{m, "Pick", 1}, ""},
        {{m, "Jump", 1}, "onClick[0]: no behaviour on Canvas/Menu answers operation \"Jump\""},
        {{nullptr, "Pick", 1}, "onClick[0]: operation \"Pick\" has no target"},
        {{m, "", 1}, "onClick[0]: no operation named"},
        {{canvas, "Pick", 1},
         "onClick[0]: no behaviour on Canvas answers operation \"Pick\""},  // groups only
    };
    for (const Case& c : cases) {
        button->onClick = {c.call};
        std::vector<std::string> problems;
        button->validate(problems);
        // This tests the first character, so an empty text means that no problem is expected.
        if (*c.problem) {
            EXPECT_EQ(problems, std::vector<std::string>{c.problem});
        } else {
            EXPECT_TRUE(problems.empty()) << problems.front();
        }
    }
}

TEST_F(ControlsTest, SliderFiresOnChangesOnly) {
    auto* slider = rt->createObject("Volume", canvas)->addComponent<Slider>();
    // The 0 stored in the binding is not what arrives: the slider passes its current value
    // instead.
    slider->onValueChanged = {{menu->gameObject(), "SetVolume", 0}};
    std::vector<float> heard;
    slider->valueListeners.add([&](float v) { heard.push_back(v); });

    enum Op { Set, Quiet, Range, Whole };
    struct Step {
        Op op;
        // For Range these are the minimum and maximum; Set and Quiet use a alone, and Whole uses
        // neither.
        float a, b;
        float value;  // what it reads afterwards
        bool fires;
    };
    // The steps run on one slider and build on each other, so their order matters. It starts with
    // the range 0 to 1. After NAN the value is 0, so the range 2 to 10 pushes it up to 2. With
    // whole numbers on, 3.4 becomes 3, then 3.2 rounds to 3 again and stays silent, while 7.6
    // gives 8.
    const Step steps[] = {
        {Set, 0.5f, 0, 0.5f, true},       {Set, 0.5f, 0, 0.5f, false},  // same value
        {Quiet, 0.7f, 0, 0.7f, false},                                  // without notify
        {Set, 0.7f, 0, 0.7f, false},                                    // already there
        {Set, 2.0f, 0, 1.0f, true},                                     // clamped to the maximum
        {Set, 5.0f, 0, 1.0f, false},                                    // clamps to the same
        {Set, NAN, 0, 0.0f, true},         // not a number reads as the minimum
        {Range, 2.0f, 10.0f, 2.0f, true},  // the new range moves the value
        {Set, 3.4f, 0, 3.4f, true},       {Whole, 0, 0, 3.0f, true},  // rounding moves it
        {Set, 3.2f, 0, 3.0f, false},                                  // rounds to the same
        {Set, 7.6f, 0, 8.0f, true},
    };
    for (std::size_t i = 0; i < std::size(steps); ++i) {
        SCOPED_TRACE("step " + std::to_string(i));
        const Step& s = steps[i];
        heard.clear();
        menu->volumes.clear();
        switch (s.op) {
            case Set:
                slider->setValue(s.a);
                break;
            case Quiet:
                slider->setValueWithoutNotify(s.a);
                break;
            case Range:
                slider->setRange(s.a, s.b);
                break;
            case Whole:
                slider->setWholeNumbers(true);
                break;
        }
        EXPECT_FLOAT_EQ(slider->value(), s.value);
        // The whole list is compared, so a step that fires must do so exactly once and with the
        // clamped or rounded value, not the one passed in.
        EXPECT_EQ(heard, s.fires ? std::vector<float>{s.value} : std::vector<float>{});
        EXPECT_EQ(menu->volumes, heard);  // the bound operation gets the value too
    }
}

// A menu built from a scene file: the click binding read from the file reaches the
// operation, and a binding to an operation nobody answers fails the load with its name.
class ControlsSceneFileTest : public test::RuntimeTest {
  protected:
    void SetUp() override {
        RuntimeTest::SetUp();
        registerUiComponents();
        // The scene file names its components by text, so the probe's type has to be known before
        // a scene is loaded.
        registerComponent<MenuProbe>();
        assetsDir = test::makeTempDir("duskline-ui");
        // The base fixture has already built a runtime, before assetsDir was set here. It is
        // destroyed first and then built again from config(), so the two never exist side by side.
        rt.reset();
        rt = std::make_unique<Runtime>(config());
    }
    void TearDown() override {
        RuntimeTest::TearDown();
        // The folder is removed last, after the base fixture's own teardown.
        std::filesystem::remove_all(assetsDir);
    }
    void writeScene(const std::string& operation) {
        std::filesystem::create_directories(assetsDir / "scenes");
        // The stream is a temporary that closes at the end of this statement, so the file is
        // complete before a scene is loaded. The operation is pasted between two raw strings
        // without escaping and must be a plain name. The slider's value 4 lies above its default
        // maximum of 1 on purpose.
        std::ofstream(assetsDir / "scenes" / "Menu.json") << R"({"objects": [{
            "name": "Canvas",
            "components": [{"type": "MenuProbe"}],
            "children": [
              {"name": "Level2", "components": [{"type": "Button", "onClick": [
                {"target": "Canvas", "operation": ")" + operation +
                                                                 R"(", "argument": 2}]}]},
              {"name": "Volume", "components": [{"type": "Slider", "value": 4}]}
            ]}]})";
    }
};

TEST_F(ControlsSceneFileTest, BindingFromTheFileReachesTheOperation) {
    writeScene("Pick");
    ASSERT_TRUE(rt->loadSceneNow("Menu"));
    Scene* s = rt->activeScene();
    // The file gives the button's target as the text "Canvas"; a successful click shows that it
    // was resolved to the loaded object.
    auto* button = s->findPath("Canvas/Level2")->getComponent<Button>();
    ASSERT_TRUE(button->click());
    EXPECT_EQ(s->findPath("Canvas")->getComponent<MenuProbe>()->picks, std::vector<int>{2});
    // A stored value outside the range reads clamped.
    EXPECT_FLOAT_EQ(s->findPath("Canvas/Volume")->getComponent<Slider>()->value(), 1.0f);
}

TEST_F(ControlsSceneFileTest, UnknownOperationFailsTheLoadNamingIt) {
    // One letter short of "Pick", so the probe on Canvas does not answer it.
    writeScene("Pik");
    EXPECT_FALSE(rt->loadSceneNow("Menu"));
    // The errors must name the object that holds the faulty binding as well as the operation, so
    // the author of a scene can find it.
    EXPECT_TRUE(Log::containsFragment(LogLevel::Error, "Canvas/Level2"));
    EXPECT_TRUE(Log::containsFragment(LogLevel::Error, "answers operation \"Pik\""));
}

}  // namespace
}  // namespace dusk
