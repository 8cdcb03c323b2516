// The canvas and the pointer: layout scaled to the screen, what a click at a button's place
// reaches (and what control groups let through), slider drags and the touch controls.
#include "engine/ui_draw/pointer.h"

#include <gtest/gtest.h>

#include "engine/ui_draw/canvas.h"
#include "tests/support/ui_fixture.h"

namespace dusk {
namespace {

class PointerTest : public test::UiTest {
  protected:
    void SetUp() override {
        UiTest::SetUp();
        canvas = element("Canvas", nullptr, {0.5f, 0.5f}, {1280, 720});
        panel = element("Panel", canvas, {0.5f, 0.5f}, {600, 400});
        group = panel->addComponent<ControlGroup>();
        auto* ok = element("Ok", panel, {0.5f, 0.5f}, {200, 80});  // centre of the screen
        ok->addComponent<Image>();
        element("Label", ok, {0.5f, 0.5f}, {200, 80})->addComponent<Text>()->text = "OK";
        button = ok->addComponent<Button>();
        button->clickListeners.add([this] { ++clicks; });
    }
    void click(glm::vec2 at) {
        pointer.queue(UiPointer::Kind::Press, UiPointer::kMouse, at);
        pointer.queue(UiPointer::Kind::Release, UiPointer::kMouse, at);
        pointer.dispatch(*rt, width, height);
    }

    UiPointer pointer;
    int width = 1280, height = 720;
    GameObject* canvas = nullptr;
    GameObject* panel = nullptr;
    ControlGroup* group = nullptr;
    Button* button = nullptr;
    int clicks = 0;
};

TEST_F(PointerTest, LayoutScalesWithTheScreen) {
    for (auto [w, h, scale] : {std::tuple{1280, 720, 1.0f}, {2560, 1440, 2.0f}, {640, 360, 0.5f}}) {
        auto layout = layoutCanvas(*rt, w, h);
        EXPECT_FLOAT_EQ(layout.scale, scale);
        auto* ok = panel->child(0);
        auto it = std::find_if(layout.elements.begin(), layout.elements.end(),
                               [&](auto& e) { return e.object == ok; });
        ASSERT_NE(it, layout.elements.end());
        EXPECT_FLOAT_EQ(it->rect.size.x, 200 * scale);
        EXPECT_FLOAT_EQ(it->rect.min.x + it->rect.size.x / 2, w / 2.0f);
    }
}

TEST_F(PointerTest, ClickOnTheButtonOrItsLabelCallsItsHandler) {
    click({640, 360});
    EXPECT_EQ(clicks, 1);
    click({700, 380});  // on the label, still inside the button
    EXPECT_EQ(clicks, 2);
    click({100, 100});  // beside it
    EXPECT_EQ(clicks, 2);
}

TEST_F(PointerTest, PressAndReleaseMustBeOnTheSameButton) {
    pointer.queue(UiPointer::Kind::Press, UiPointer::kMouse, {640, 360});
    pointer.queue(UiPointer::Kind::Move, UiPointer::kMouse, {100, 100});
    pointer.queue(UiPointer::Kind::Release, UiPointer::kMouse, {100, 100});
    pointer.dispatch(*rt, width, height);
    EXPECT_EQ(clicks, 0);
}

TEST_F(PointerTest, EventsAfterAHandlerSeeTheInterfaceItLeft) {
    // Two clicks in one frame: the first swaps the panel for another one with a button in
    // the same place, which the second click must reach.
    auto* other = element("Other", canvas, {0.5f, 0.5f}, {600, 400});
    other->setActive(false);
    auto* next = element("Next", other, {0.5f, 0.5f}, {200, 80});
    next->addComponent<Image>();
    int nextClicks = 0;
    next->addComponent<Button>()->clickListeners.add([&] { ++nextClicks; });
    button->clickListeners.add([&] {
        panel->setActive(false);
        other->setActive(true);
    });
    for (int i = 0; i < 2; ++i) {
        pointer.queue(UiPointer::Kind::Press, UiPointer::kMouse, {640, 360});
        pointer.queue(UiPointer::Kind::Release, UiPointer::kMouse, {640, 360});
    }
    pointer.dispatch(*rt, width, height);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(nextClicks, 1);
}

TEST_F(PointerTest, ControlGroupsDecideWhatAClickReaches) {
    // A button under the panel's button, to see where a click that passes through lands.
    auto* back = element("Back", canvas, {0.5f, 0.5f}, {400, 200});
    back->addComponent<Image>();
    int backClicks = 0;
    back->addComponent<Button>()->clickListeners.add([&] { ++backClicks; });
    panel->setParent(nullptr);  // draw the panel on top of Back
    panel->setParent(canvas, false);

    struct Case {
        bool interactable, blocks;
        int front, behind;
    } cases[] = {
        {true, true, 1, 0},   // normal: the front button
        {false, true, 0, 0},  // not interactable but blocking: nothing
        {true, false, 0, 1},  // not blocking: the click goes through to what is behind
        {false, false, 0, 1},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.interactable << c.blocks);
        clicks = backClicks = 0;
        group->interactable = c.interactable;
        group->blocksRaycasts = c.blocks;
        click({640, 360});
        EXPECT_EQ(clicks, c.front);
        EXPECT_EQ(backClicks, c.behind);
    }
}

TEST_F(PointerTest, DraggingMovesASliderButNotADisabledOne) {
    auto* track = element("Volume", canvas, {0.5f, 0.2f}, {400, 30});  // x 440..840
    auto* slider = track->addComponent<Slider>();
    std::vector<float> heard;
    slider->valueListeners.add([&](float v) { heard.push_back(v); });
    glm::vec2 y{0, 720 * 0.2f};
    pointer.queue(UiPointer::Kind::Press, 3, glm::vec2(540, 0) + y);
    pointer.queue(UiPointer::Kind::Move, 3, glm::vec2(740, 0) + y);
    pointer.queue(UiPointer::Kind::Move, 3, glm::vec2(2000, 0) + y);  // beyond the end
    pointer.queue(UiPointer::Kind::Release, 3, glm::vec2(2000, 0) + y);
    pointer.dispatch(*rt, width, height);
    EXPECT_EQ(heard, (std::vector<float>{0.25f, 0.75f, 1.0f}));

    slider->interactable = false;
    pointer.queue(UiPointer::Kind::Press, 3, glm::vec2(440, 0) + y);
    pointer.dispatch(*rt, width, height);
    EXPECT_FLOAT_EQ(slider->value(), 1.0f);
}

TEST_F(PointerTest, TouchControlsFeedNamedAxesAndButtons) {
    auto* stickObj = element("Stick", canvas, {0.1f, 0.2f}, {200, 200});  // centre 128, 144
    auto* stick = stickObj->addComponent<TouchStick>();
    auto* fire = element("Fire", canvas, {0.9f, 0.2f}, {100, 100})->addComponent<TouchButton>();
    fire->button = "Fire1";
    input.setPlatform(Platform::Phone);  // the touch layer shows
    input.beginFrame();
    pointer.queue(UiPointer::Kind::Press, 1, {128, 144});
    pointer.queue(UiPointer::Kind::Move, 1, {128 + 50, 144 + 100});  // right half, fully up
    pointer.queue(UiPointer::Kind::Press, 2, {1152, 144});
    pointer.dispatch(*rt, width, height);
    // (0.5, 1) is past the rim: the knob stops on it.
    EXPECT_NEAR(input.axis("Horizontal"), 0.4472136f, 1e-4f);
    EXPECT_NEAR(input.axis("Vertical"), 0.894427f, 1e-4f);
    EXPECT_TRUE(input.held("Fire1"));
    EXPECT_TRUE(input.pressed("Fire1"));
    // Another source on the same name: letting the stick go leaves the keyboard's value.
    input.setAxis("Horizontal", -0.3f, InputSource::Keyboard);
    pointer.queue(UiPointer::Kind::Release, 1, {178, 244});
    pointer.queue(UiPointer::Kind::Release, 2, {1152, 144});
    pointer.dispatch(*rt, width, height);
    EXPECT_FLOAT_EQ(input.axis("Horizontal"), -0.3f);
    EXPECT_EQ(input.axis("Vertical"), 0.0f);
    EXPECT_FALSE(input.held("Fire1"));
    EXPECT_EQ(stick->knob, glm::vec2(0.0f));

    // Releases that never come: a finger id pressed again elsewhere lets go of the control
    // it held, and a cancel of everything (the window lost focus) lets go of the rest.
    pointer.queue(UiPointer::Kind::Press, 3, {1152, 144});
    pointer.queue(UiPointer::Kind::Press, 4, {128 + 50, 144});
    pointer.dispatch(*rt, width, height);
    ASSERT_TRUE(input.held("Fire1"));
    pointer.queue(UiPointer::Kind::Press, 3, {640, 700});  // nothing there
    pointer.dispatch(*rt, width, height);
    EXPECT_FALSE(input.held("Fire1"));
    EXPECT_FALSE(fire->held);
    EXPECT_GT(input.axis("Horizontal"), 0.0f);
    pointer.cancelAll();
    pointer.dispatch(*rt, width, height);
    EXPECT_FLOAT_EQ(input.axis("Horizontal"), -0.3f);
    EXPECT_FALSE(pointer.busy());

    // A hidden touch layer (mouse and keys in use) is neither drawn nor pressed.
    input.setTouchLayerShown(false);
    pointer.queue(UiPointer::Kind::Press, 5, {1152, 144});
    pointer.dispatch(*rt, width, height);
    EXPECT_FALSE(input.held("Fire1"));
    EXPECT_FALSE(pointer.busy());
    DrawList2D ui;
    drawCanvas(layoutCanvas(*rt, width, height), ui, nullptr);
    for (const DrawItem& item : ui.items) {
        if (auto* r = std::get_if<DrawRect>(&item)) {
            EXPECT_EQ(r->shape, DrawShape::Rect) << "a stick ring or button disc was drawn";
        }
    }
}

TEST_F(PointerTest, DrawListHasTheTextAndFilledImages) {
    auto* bar = element("Health", canvas, {0.5f, 0.9f}, {300, 20});
    auto* img = bar->addComponent<Image>();
    img->fillEnabled = true;
    img->setFillAmount(0.25f);
    DrawList2D list;
    drawCanvas(layoutCanvas(*rt, 1280, 720), list);
    bool sawText = false, sawBar = false;
    for (auto& item : list.items) {
        if (auto* t = std::get_if<DrawText>(&item)) sawText |= t->text == "OK";
        if (auto* r = std::get_if<DrawRect>(&item); r && r->min.y > 600) {
            sawBar = true;
            EXPECT_FLOAT_EQ(r->max.x - r->min.x, 75.0f);
            EXPECT_FLOAT_EQ(r->uv.z, 0.25f);
        }
    }
    EXPECT_TRUE(sawText);
    EXPECT_TRUE(sawBar);
}

TEST_F(PointerTest, TextIsAnchoredAsItsAlignmentIsNamed) {
    // By name, as scene files write them: each alignment reaches the anchor of that name.
    const std::pair<const char*, TextAnchor> expected[] = {
        {"UpperLeft", TextAnchor::UpperLeft},       {"UpperCenter", TextAnchor::UpperCenter},
        {"UpperRight", TextAnchor::UpperRight},     {"MiddleLeft", TextAnchor::MiddleLeft},
        {"MiddleCenter", TextAnchor::MiddleCenter}, {"MiddleRight", TextAnchor::MiddleRight},
        {"LowerLeft", TextAnchor::LowerLeft},       {"LowerCenter", TextAnchor::LowerCenter},
        {"LowerRight", TextAnchor::LowerRight},
    };
    const auto& names = EnumNames<TextAlignment>::names;
    ASSERT_EQ(names.size(), std::size(expected));
    Text* label = panel->child(0)->child(0)->getComponent<Text>();
    for (const auto& row : expected) {
        // Named, not a structured binding: clang 14 cannot capture those in a lambda.
        const char* name = row.first;
        const TextAnchor anchor = row.second;
        SCOPED_TRACE(name);
        const std::string_view wanted = name;
        auto at = std::find_if(names.begin(), names.end(),
                               [&](const char* n) { return std::string_view(n) == wanted; });
        ASSERT_NE(at, names.end());
        label->alignment = static_cast<TextAlignment>(at - names.begin());
        DrawList2D list;
        drawCanvas(layoutCanvas(*rt, 1280, 720), list);
        const DrawText* drawn = nullptr;
        for (auto& item : list.items)
            if (auto* t = std::get_if<DrawText>(&item); t && t->text == "OK") drawn = t;
        ASSERT_NE(drawn, nullptr);
        EXPECT_EQ(drawn->anchor, anchor);
    }
}

}  // namespace
}  // namespace dusk
