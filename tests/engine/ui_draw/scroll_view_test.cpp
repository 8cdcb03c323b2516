// The scroll view: how a text is wrapped into lines, and the window of lines moved by a
// drag of the pointer (mouse or finger, at any screen size), the wheel and the keys.
#include "engine/ui_draw/scroll_view.h"

#include <gtest/gtest.h>

#include "engine/ui_draw/focus.h"
#include "engine/ui_draw/pointer.h"
#include "tests/support/ui_fixture.h"

namespace dusk {
namespace {

TEST(WrapLines, BreaksAtSpacesAndItsOwnLineBreaks) {
    struct Case {
        const char* text;
        int width;
        std::vector<std::string> lines;
    };
    for (const Case& c : {
             Case{"", 10, {}},
             {"one two three", 7, {"one two", "three"}},
             {"one two three", 13, {"one two three"}},
             {"a\n\nb\n", 5, {"a", "", "b"}},
             {"  spaced   out  ", 20, {"spaced out"}},
             {"abcdefghij kl", 4, {"abcd", "efgh", "ij", "kl"}},
             {"tab\there\r\nnext", 20, {"tab here", "next"}},
             // Width counts characters, not bytes: "é" is one.
             {"\xC3\xA9\xC3\xA9\xC3\xA9 x", 3, {"\xC3\xA9\xC3\xA9\xC3\xA9", "x"}},
             {"word", 0, {"w", "o", "r", "d"}},
         })
        EXPECT_EQ(wrapLines(c.text, c.width), c.lines) << c.text << " / " << c.width;
}

class ScrollViewTest : public test::UiTest {
  protected:
    void SetUp() override {
        UiTest::SetUp();
        canvas = element("Canvas", nullptr, {0.5f, 0.5f}, {1280, 720});
        auto* page = element("Page", canvas, {0.5f, 0.5f}, {600, 200});
        page->addComponent<Image>();
        auto* label = element("Text", page, {0.5f, 0.5f}, {600, 200});
        auto* track = element("Track", page, {1, 0.5f}, {6, 200});
        thumb = element("Thumb", track, {0, 0}, {0, 0});
        thumb->getComponent<RectLayout>()->anchorMax = {1, 1};
        view = page->addComponent<ScrollView>();
        view->content = label->addComponent<Text>();
        view->thumb = thumb;
        view->visibleLines = 4;
        view->lineHeight = 20.0f;
        std::string text;
        for (int i = 0; i < 10; ++i) text += "line " + std::to_string(i) + "\n";
        view->setText(text);
    }
    std::string shown() { return view->content->text; }
    void drag(float from, float to, int width = 1280, int height = 720) {
        const glm::vec2 centre(width / 2.0f, height / 2.0f);
        pointer.queue(UiPointer::Kind::Press, UiPointer::kMouse, centre + glm::vec2(0, from));
        pointer.queue(UiPointer::Kind::Move, UiPointer::kMouse, centre + glm::vec2(0, to));
        pointer.queue(UiPointer::Kind::Release, UiPointer::kMouse, centre + glm::vec2(0, to));
        pointer.dispatch(*rt, width, height);
    }

    UiPointer pointer;
    GameObject* canvas = nullptr;
    GameObject* thumb = nullptr;
    ScrollView* view = nullptr;
};

TEST_F(ScrollViewTest, TheWindowShowsItsLinesAndStopsAtBothEnds) {
    EXPECT_EQ(shown(), "line 0\nline 1\nline 2\nline 3");
    EXPECT_EQ(view->lastFirstLine(), 6);
    view->scrollBy(2);
    EXPECT_EQ(shown(), "line 2\nline 3\nline 4\nline 5");
    auto* t = thumb->getComponent<RectLayout>();
    EXPECT_FLOAT_EQ(t->anchorMax.y, 0.8f);
    EXPECT_FLOAT_EQ(t->anchorMin.y, 0.4f);
    view->scrollBy(100);
    EXPECT_EQ(view->firstLine(), 6);
    EXPECT_EQ(shown(), "line 6\nline 7\nline 8\nline 9");
    view->scrollBy(-100);
    EXPECT_EQ(view->firstLine(), 0);
    view->setText("short");
    EXPECT_EQ(view->lastFirstLine(), 0);
    EXPECT_EQ(shown(), "short");
    EXPECT_FLOAT_EQ(t->anchorMin.y, 0.0f);
}

TEST_F(ScrollViewTest, ADragMovesTheTextWithThePointerAtAnyScreenSize) {
    drag(0, 45);  // up by two and a quarter lines: two lines on, the rest carried
    EXPECT_EQ(view->firstLine(), 2);
    drag(0, 15);  // the carried quarter and three quarters more make the third
    EXPECT_EQ(view->firstLine(), 3);
    drag(40, 0);  // down by two lines: back
    EXPECT_EQ(view->firstLine(), 1);
    drag(0, 80, 2560, 1440);  // twice the screen: twice the pixels for the same two lines
    EXPECT_EQ(view->firstLine(), 3);
    drag(0, 2000);
    EXPECT_EQ(view->firstLine(), 6);
    drag(-150, -200);  // a drag beside the view does nothing
    EXPECT_EQ(view->firstLine(), 6);
}

TEST_F(ScrollViewTest, TheWheelAndHeldKeysScroll) {
    rt->context().setInput(&input);
    test::feedInput(*rt, input);
    input.press(ScrollView::kWheelDown);
    input.release(ScrollView::kWheelDown);
    frames(1);
    EXPECT_EQ(view->firstLine(), 3);
    input.press(ScrollView::kWheelUp);
    input.release(ScrollView::kWheelUp);
    frames(1);
    EXPECT_EQ(view->firstLine(), 0);
    input.press(FocusNavigator::kDown);
    frames(1);
    EXPECT_EQ(view->firstLine(), 1);
    advance(ScrollView::kRepeatDelay - 0.05);
    EXPECT_EQ(view->firstLine(), 1) << "no repeat before the delay";
    advance(0.05 + 2 * ScrollView::kRepeatPeriod + 0.01);
    EXPECT_GE(view->firstLine(), 3);
    input.release(FocusNavigator::kDown);
    frames(1);
    const int at = view->firstLine();
    advance(0.5);
    EXPECT_EQ(view->firstLine(), at);
    input.press(FocusNavigator::kUp);
    frames(1);
    EXPECT_EQ(view->firstLine(), at - 1);
}

}  // namespace
}  // namespace dusk
