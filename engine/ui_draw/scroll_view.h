// A text longer than its box, read a window of lines at a time. The text is wrapped at word
// breaks to `charsPerLine` characters (and at its own line breaks); the `content` label
// shows `visibleLines` of those lines from the first one scrolled to, so nothing is drawn
// outside the box and no clipping is needed. The canvas scales text and boxes alike, so a
// line that fits at one screen size fits at all.
//
// Scrolled, while the view is active, by the mouse wheel (the buttons "UiScrollUp" and
// "UiScrollDown", pressed once a notch by the device layer), by "UiUp" and "UiDown" held
// (arrow keys, d-pad and stick, repeating) and by dragging it with the mouse or a finger
// (the pointer calls drag()). An optional thumb shows where the window is: its anchors
// are set to the window's share of the whole text inside its parent, the track.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/ui/graphic.h"

namespace dusk {

class ScrollView : public Behaviour {
    DUSK_BEHAVIOUR(ScrollView)
  public:
    static constexpr const char* kWheelUp = "UiScrollUp";
    static constexpr const char* kWheelDown = "UiScrollDown";
    static constexpr double kRepeatDelay = 0.35;
    static constexpr double kRepeatPeriod = 0.06;

    Ref<Text> content;      // shows the lines in the window
    Ref<GameObject> thumb;  // optional: its RectLayout's vertical anchors follow the window
    std::string text;       // the whole text
    std::int32_t charsPerLine = 60;
    std::int32_t visibleLines = 12;
    float lineHeight = 22.0f;  // reference units a drag moves for one line
    std::int32_t wheelLines = 3;

    void fields(FieldVisitor& v) override {
        v("content", content);
        v("thumb", thumb);
        v("text", text);
        v("charsPerLine", charsPerLine);
        v("visibleLines", visibleLines);
        v("lineHeight", lineHeight);
        v("wheelLines", wheelLines);
    }
    void validate(std::vector<std::string>& problems) const override;
    void awake() override;
    void update() override;

    // Replaces the text and goes back to its top.
    void setText(std::string_view newText);
    const std::vector<std::string>& lines() const { return lines_; }
    int firstLine() const { return first_; }
    // The last line the window can start at (0 when the whole text fits).
    int lastFirstLine() const;
    void scrollTo(int line);
    void scrollBy(int lines) { scrollTo(first_ + lines); }
    // A pointer moved by `up` reference units while it held the view: moving up brings the
    // lines below into the window, as dragging a page does.
    void drag(float up);

  private:
    void rewrap();
    void refresh();

    std::vector<std::string> lines_;
    int first_ = 0;
    float dragCarry_ = 0.0f;
    int heldWay_ = 0;  // -1 up, 1 down, 0 none
    double nextRepeat_ = 0.0;
};

// `text` in lines of at most `width` characters (code points), broken at spaces and at the
// text's own line breaks; a word longer than a line is cut. An empty text is no lines.
std::vector<std::string> wrapLines(std::string_view text, int width);

}  // namespace dusk
