// Keyboard and gamepad focus: the first key shows the focus, arrows move it to the nearest
// control that way, a dialog keeps it to itself, Cancel presses the back button, a focused
// slider moves with left and right, and a held arrow repeats.
#include "engine/ui_draw/focus.h"

#include <gtest/gtest.h>

#include <map>

#include "tests/support/ui_fixture.h"

namespace dusk {
namespace {

class FocusTest : public test::UiTest {
  protected:
    void SetUp() override {
        UiTest::SetUp();
        test::feedInput(*rt, input, [this] { focus.update(*rt, 1280, 720); });
        canvas = element("Canvas", nullptr, {0.5f, 0.5f}, {1280, 720});
        canvas->addComponent<FocusScope>();
        // A row of three, a back button above, a slider below.
        for (auto [name, x] : {std::pair{"A", -300.0f}, {"B", 0.0f}, {"C", 300.0f}})
            button(name, canvas, {x, 0});
        button("Back", canvas, {-500, 300})->cancel = true;
        auto* s = element("Volume", canvas, {0.5f, 0.5f}, {300, 30}, {0, -200});
        slider = s->addComponent<Slider>();
    }
    Button* button(const char* name, GameObject* parent, glm::vec2 pos) {
        auto* o = element(name, parent, {0.5f, 0.5f}, {200, 80}, pos);
        o->addComponent<Image>();
        auto* b = o->addComponent<Button>();
        b->clickListeners.add([this, name] { ++clicks[name]; });
        return b;
    }
    // One tap of a named button, then a frame to let it go.
    void tap(const char* name) {
        input.press(name);
        frames(1);
        input.release(name);
        frames(1);
    }
    std::string focused() {
        GameObject* o = focus.focused();
        return o ? o->name : "";
    }

    FocusNavigator focus;
    GameObject* canvas = nullptr;
    Slider* slider = nullptr;
    std::map<std::string, int> clicks;
};

TEST_F(FocusTest, ArrowsMoveToTheNearestControlAndSubmitPresses) {
    tap(FocusNavigator::kRight);
    EXPECT_EQ(focused(), "A") << "the first key only shows the focus";
    tap(FocusNavigator::kRight);
    EXPECT_EQ(focused(), "B");
    tap(FocusNavigator::kRight);
    tap(FocusNavigator::kRight);
    EXPECT_EQ(focused(), "C") << "nothing further right: the focus stays";
    tap(FocusNavigator::kUp);
    EXPECT_EQ(focused(), "Back");
    tap(FocusNavigator::kDown);
    tap(FocusNavigator::kDown);
    EXPECT_EQ(focused(), "Volume");
    tap(FocusNavigator::kRight);
    EXPECT_NEAR(slider->value(), 0.05f, 1e-5f);
    tap(FocusNavigator::kUp);
    tap(FocusNavigator::kSubmit);
    EXPECT_EQ(clicks[focused()], 1);
    tap(FocusNavigator::kCancel);
    EXPECT_EQ(clicks["Back"], 1);
}

TEST_F(FocusTest, ADialogKeepsTheFocusToItselfAndHeldArrowsRepeat) {
    auto* dialog = element("Dialog", canvas, {0.5f, 0.5f}, {1280, 720});
    dialog->addComponent<Image>();  // covers everything behind it
    button("Yes", dialog, {-150, 0});
    button("No", dialog, {150, 0});
    tap(FocusNavigator::kLeft);
    EXPECT_EQ(focused(), "Yes");
    tap(FocusNavigator::kUp);
    EXPECT_EQ(focused(), "Yes") << "the back button behind the dialog can not be reached";
    tap(FocusNavigator::kCancel);
    EXPECT_EQ(clicks["Back"], 0);

    dialog->setActive(false);
    EXPECT_EQ(focused(), "") << "a hidden control loses the focus";
    input.press(FocusNavigator::kRight);
    advance(0.05);                           // A
    advance(FocusNavigator::kRepeatDelay);   // B
    advance(FocusNavigator::kRepeatPeriod);  // C
    EXPECT_EQ(focused(), "C");
}

TEST_F(FocusTest, OutsideAFocusScopeKeysDoNothing) {
    auto* other = element("Hud", nullptr, {0.5f, 0.5f}, {1280, 720});
    canvas->setActive(false);
    button("Pause", other, {0, 0});
    tap(FocusNavigator::kRight);
    tap(FocusNavigator::kSubmit);
    EXPECT_EQ(focused(), "");
    EXPECT_EQ(clicks["Pause"], 0);
}

}  // namespace
}  // namespace dusk
