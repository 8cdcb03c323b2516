// The scroll view: wrapping, the window of lines, and its wheel, keys and drag.
#include "engine/ui_draw/scroll_view.h"

#include <algorithm>
#include <cmath>

#include "engine/core/context.h"
#include "engine/core/runtime.h"
#include "engine/input/input.h"
#include "engine/ui/rect_layout.h"
#include "engine/ui_draw/focus.h"

namespace dusk {

namespace {

// Code points in a UTF-8 stretch: every byte that does not continue a sequence.
int codePoints(std::string_view s) {
    int n = 0;
    for (unsigned char c : s) n += (c & 0xC0) != 0x80;
    return n;
}

// The byte offset after the first `count` code points of `s`.
std::size_t bytesOf(std::string_view s, int count) {
    // Stops at the first byte of the code point after the last one wanted, so no sequence is
    // split: for "aéb" and a count of 2 it returns 3, as "é" takes two bytes. With too few code
    // points it returns the full size.
    std::size_t i = 0;
    for (; i < s.size(); ++i)
        if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80 && count-- == 0) break;
    return i;
}

// Fills each line with as many words as fit: at width 5, "ab cd ef" becomes "ab cd" and "ef". Runs
// of spaces shrink to one, and leading spaces vanish.
void wrapParagraph(std::string_view para, int width, std::vector<std::string>& out) {
    std::string line;
    int lineLength = 0;
    auto flush = [&] {
        out.push_back(line);
        line.clear();
        lineLength = 0;
    };
    std::size_t pos = 0;
    bool any = false;
    while (pos < para.size()) {
        const std::size_t end = std::min(para.find(' ', pos), para.size());
        std::string_view word = para.substr(pos, end - pos);
        pos = end + 1;
        if (word.empty()) continue;
        any = true;
        int length = codePoints(word);
        if (lineLength > 0 && lineLength + 1 + length > width) flush();
        // A word wider than a whole line goes in pieces.
        while (length > width) {
            if (lineLength > 0) flush();
            // At width 4, "abcdefghij" puts out "abcd" and "efgh"; "ij" stays in `line`, where the
            // next word may join it.
            const std::size_t cut = bytesOf(word, width);
            out.emplace_back(word.substr(0, cut));
            word.remove_prefix(cut);
            length -= width;
        }
        if (word.empty()) continue;
        if (lineLength > 0) {
            line += ' ';
            ++lineLength;
        }
        line += word;
        lineLength += length;
    }
    // A paragraph without words still gives one blank line, which keeps the empty lines between
    // paragraphs.
    if (lineLength > 0 || !any) flush();
}

}  // namespace

std::vector<std::string> wrapLines(std::string_view text, int width) {
    std::vector<std::string> out;
    if (text.empty()) return out;
    // At width 0 the cutting loop in wrapParagraph() would take nothing off a word and never end.
    width = std::max(width, 1);
    std::string clean;
    clean.reserve(text.size());
    // Without '\r', both kinds of line break wrap alike; a tab turned into a space becomes a place
    // to break.
    for (char c : text)
        if (c != '\r') clean += c == '\t' ? ' ' : c;
    std::string_view rest = clean;
    while (true) {
        const std::size_t nl = rest.find('\n');
        wrapParagraph(rest.substr(0, nl), width, out);
        if (nl == std::string_view::npos) break;
        rest.remove_prefix(nl + 1);
        if (rest.empty()) break;  // a text ending in a line break ends there
    }
    return out;
}

void ScrollView::validate(std::vector<std::string>& problems) const {
    if (charsPerLine < 1) problems.push_back("charsPerLine must be at least 1");
    if (visibleLines < 1) problems.push_back("visibleLines must be at least 1");
    // Written as a negation so that NaN is reported too.
    if (!(lineHeight > 0.0f)) problems.push_back("lineHeight must be above 0");
}

void ScrollView::awake() {
    rewrap();
}

void ScrollView::setText(std::string_view newText) {
    text = std::string(newText);
    // Reset before rewrap(), which scrolls to `first_` again.
    first_ = 0;
    dragCarry_ = 0.0f;
    rewrap();
}

void ScrollView::rewrap() {
    // The only place `lines_` is filled: a change to `text` or `charsPerLine` made directly shows
    // nothing until this runs.
    lines_ = wrapLines(text, charsPerLine);
    scrollTo(first_);
}

int ScrollView::lastFirstLine() const {
    // With 30 lines and 12 visible this is 18, so the last window is still full.
    return std::max(0, static_cast<int>(lines_.size()) - std::max(visibleLines, 1));
}

void ScrollView::scrollTo(int line) {
    first_ = std::clamp(line, 0, lastFirstLine());
    refresh();
}

void ScrollView::drag(float up) {
    if (!std::isfinite(up) || !(lineHeight > 0.0f)) return;
    // Small moves add up: at a line height of 22, two drags of 15 give 0.68, then 1.36, which
    // scrolls one line and keeps 0.36.
    dragCarry_ += up / lineHeight;
    const int whole = static_cast<int>(dragCarry_);  // towards zero: the rest carries on
    if (whole == 0) return;
    dragCarry_ -= float(whole);
    scrollBy(whole);
    // At either end the text stops with the finger; no spring to pull back from.
    if (first_ == 0 || first_ == lastFirstLine()) dragCarry_ = 0.0f;
}

void ScrollView::refresh() {
    if (Text* label = content.get()) {
        std::string shown;
        const int end =
            std::min(static_cast<int>(lines_.size()), first_ + std::max(visibleLines, 1));
        for (int i = first_; i < end; ++i) {
            if (i > first_) shown += '\n';
            shown += lines_[std::size_t(i)];
        }
        label->text = std::move(shown);
    }
    GameObject* t = thumb.get();
    auto* layout = t ? t->getComponent<RectLayout>() : nullptr;
    if (!layout) return;
    // At least 1, so an empty text doesn't divide by zero and its thumb fills the track.
    const float total = float(std::max<std::size_t>(lines_.size(), 1));
    const float top = float(first_) / total;
    const float bottom = std::min(1.0f, float(first_ + std::max(visibleLines, 1)) / total);
    layout->anchorMin.y = 1.0f - bottom;
    layout->anchorMax.y = 1.0f - top;
}

void ScrollView::update() {
    const Input* input = context().input();
    if (!input) return;
    if (input->pressed(kWheelUp)) scrollBy(-wheelLines);
    if (input->pressed(kWheelDown)) scrollBy(wheelLines);

    // Held keys repeat on real time: menus may run with the game paused.
    const double now = context().time().unscaledTime;
    int way = 0;
    if (input->pressed(FocusNavigator::kUp))
        way = -1;
    else if (input->pressed(FocusNavigator::kDown))
        way = 1;
    // A fresh press moves one line at once, takes over from the other direction and starts the
    // longer first delay.
    if (way != 0) {
        heldWay_ = way;
        nextRepeat_ = now + kRepeatDelay;
        scrollBy(way);
        return;
    }
    if (heldWay_ == 0) return;
    if (!input->held(heldWay_ < 0 ? FocusNavigator::kUp : FocusNavigator::kDown)) {
        heldWay_ = 0;
        return;
    }
    // The small margin absorbs rounding in the time. The next repeat counts from `now`, so a long
    // frame moves one line rather than catching up in a burst.
    if (now + 1e-6 >= nextRepeat_) {
        nextRepeat_ = now + kRepeatPeriod;
        scrollBy(heldWay_);
    }
}

}  // namespace dusk
