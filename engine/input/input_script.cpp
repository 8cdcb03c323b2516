// Input script parsing (every bad line reported with file and line) and timed replay.
#include "engine/input/input_script.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <utility>

#include "engine/core/files.h"
#include "engine/core/log.h"

namespace dusk {
namespace {

// Seconds that apply() adds to the clock before comparing it with an event's time. With a clock at
// 0.9999995 an event at 1.0 runs; at 0.99999 it waits for a later call.
constexpr double timeSlack = 1e-6;

// A newline is not in the set because parse() has already cut the text at each '\n'. '\r' is, so
// lines that end in "\r\n" lose it in trim().
bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v';
}

// The result is a view into the caller's text, so it must not outlive that text. Text of nothing
// but spaces comes back empty, which parse() uses to skip blank lines.
std::string_view trim(std::string_view s) {
    while (!s.empty() && isSpace(s.front())) s.remove_prefix(1);
    while (!s.empty() && isSpace(s.back())) s.remove_suffix(1);
    return s;
}

// Cuts off a comment: from a '#' that starts a word to the end of the line.
std::string_view stripComment(std::string_view line) {
    // A '#' inside a word is kept: "press Key#1" stays whole, while "press Key #1" is cut to
    // "press Key ", whose last space the caller trims.
    for (std::size_t i = 0; i < line.size(); ++i)
        if (line[i] == '#' && (i == 0 || isSpace(line[i - 1]))) return line.substr(0, i);
    return line;
}

// Splits off the first word; `rest` keeps what follows, trimmed.
std::string_view firstWord(std::string_view s, std::string_view& rest) {
    // Empty input gives an empty word and an empty `rest`, so a chain of calls over a line that is
    // too short ends in empty words. parseLine() therefore has to test only the last word it
    // needs.
    s = trim(s);
    std::size_t end = 0;
    while (end < s.size() && !isSpace(s[end])) ++end;
    rest = trim(s.substr(end));
    return s.substr(0, end);
}

// Takes the text only if all of it is one finite number. std::from_chars ignores the locale, so
// the decimal sign is a point everywhere, and it refuses a leading '+'.
std::optional<double> parseNumber(std::string_view text) {
    double value = 0.0;
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    // "1.5x" fails because `ptr` stops at the 'x', "1e999" because it is out of range, and "inf"
    // and "nan", which from_chars does read, because they are not finite.
    if (text.empty() || ec != std::errc() || ptr != end || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// At most this many characters of a bad line are quoted back, control bytes spelled \xHH:
// a file of a hundred megabytes on one line gives one short message, not its whole text.
constexpr std::size_t kQuotedChars = 80;

std::string quoted(std::string_view text) {
    std::string out = "'";
    std::size_t shown = 0;
    std::size_t i = 0;
    for (; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        const bool control = byte < 0x20 || byte == 0x7f;
        // The width counts what is printed, not what is read: a tab comes out as \x09 and uses 4
        // of the 80.
        const std::size_t width = control ? 4 : 1;
        // UTF-8 continuation bytes belong to the character before them.
        const bool continuation = (byte & 0xC0) == 0x80;
        // Continuation bytes cost nothing and do not end the loop, so a character of several bytes
        // is not cut in the middle. With 78 already used, a control byte would make 82 and stops
        // the quote there.
        if (!continuation && shown + width > kQuotedChars) break;
        if (control) {
            static const char* hex = "0123456789abcdef";
            out += "\\x";
            out += hex[byte >> 4];
            out += hex[byte & 15];
        } else {
            out += text[i];
        }
        if (!continuation) shown += width;
    }
    out += "'";
    // `i` falls short of the size only when the loop broke off, so text quoted in full gets no
    // suffix. The count given is of the whole text, in bytes.
    if (i < text.size()) out += "... (" + std::to_string(text.size()) + " bytes)";
    return out;
}

// Parses one line that has content. Returns an error text, or the event in `event`.
std::optional<std::string> parseLine(std::string_view line, ScriptEvent& event) {
    // The caller passes a trimmed line that is not empty, so the first word always exists. When an
    // error is returned, `event` may be partly filled and must be dropped.
    std::string_view rest;
    const std::string_view timeText = firstWord(line, rest);
    const auto time = parseNumber(timeText);
    if (!time) return "bad time " + quoted(timeText) + " (expected seconds)";
    if (*time < 0.0) return "time " + quoted(timeText) + " is negative";
    // The limit itself is accepted. The cast to long prints it as 1000000, without the six
    // decimals std::to_string gives a double.
    if (*time > kMaxRunSeconds)
        return "time " + quoted(timeText) + " is beyond the longest run (" +
               std::to_string(static_cast<long>(kMaxRunSeconds)) + " seconds)";
    event.time = *time;

    std::string_view args;
    const std::string_view verb = firstWord(rest, args);
    if (verb.empty()) return std::string("missing verb after the time");

    if (verb == "press" || verb == "release") {
        event.verb = verb == "press" ? ScriptVerb::Press : ScriptVerb::Release;
        if (args.empty()) return "missing button name after " + std::string(verb);
        // All that is left of the line is the name, spaces included, so a stray word after a
        // button name becomes part of it and raises no error.
        event.name = args;
        return std::nullopt;
    }
    if (verb == "axis") {
        event.verb = ScriptVerb::Axis;
        if (args.empty()) return std::string("missing axis name and value");
        // The name may hold spaces, so the split is made from the right: "Mouse X -0.5" splits at
        // index 7 into "Mouse X" and "-0.5". `args` is already trimmed, so a value always follows
        // the split.
        const std::size_t split = args.find_last_of(" \t");
        if (split == std::string_view::npos) {
            // With a single word, whether it reads as a number decides which half is reported
            // missing: "axis 0.5" lacks the name, "axis Horizontal" the value.
            if (parseNumber(args)) return std::string("missing axis name before the value");
            return "missing value for axis " + quoted(args);
        }
        const std::string_view valueText = args.substr(split + 1);
        const auto value = parseNumber(valueText);
        if (!value) return "bad axis value " + quoted(valueText);
        if (*value < -1.0 || *value > 1.0)
            return "axis value " + quoted(valueText) + " is outside -1..1";
        event.name = trim(args.substr(0, split));
        event.value = static_cast<float>(*value);
        return std::nullopt;
    }
    // The X and Y that end a touch line, with nothing after them.
    auto position = [&](std::string_view xText, std::string_view yText,
                        std::string_view rest) -> std::optional<std::string> {
        const auto x = parseNumber(xText);
        if (!x) return "bad touch X " + quoted(xText);
        const auto y = parseNumber(yText);
        if (!y) return "bad touch Y " + quoted(yText);
        if (!rest.empty()) return "unexpected " + quoted(rest) + " after the touch position";
        event.position = {static_cast<float>(*x), static_cast<float>(*y)};
        return std::nullopt;
    };
    if (verb == "touch") {
        event.verb = ScriptVerb::Touch;
        std::string_view afterX, afterY;
        const std::string_view xText = firstWord(args, afterX);
        const std::string_view yText = firstWord(afterX, afterY);
        // An empty Y covers a missing X as well, since splitting an empty rest gives another empty
        // word.
        if (yText.empty()) return std::string("touch needs an X and a Y position");
        return position(xText, yText, afterY);
    }
    if (verb == "touchdown" || verb == "touchmove" || verb == "touchup") {
        event.verb = verb == "touchdown"   ? ScriptVerb::TouchDown
                     : verb == "touchmove" ? ScriptVerb::TouchMove
                                           : ScriptVerb::TouchUp;
        std::string_view afterF, afterX, afterY;
        const std::string_view fText = firstWord(args, afterF);
        const std::string_view xText = firstWord(afterF, afterX);
        const std::string_view yText = firstWord(afterX, afterY);
        if (yText.empty())
            return std::string(verb) + " needs a finger (0 to 9), an X and a Y position";
        const auto f = parseNumber(fText);
        // The floor test refuses 1.5 but lets "1.0" through as finger 1. The range is checked
        // before the cast to int below, so that cast can not overflow.
        if (!f || *f != std::floor(*f) || *f < 0 || *f > 9)
            return "bad finger " + quoted(fText) + " (expected 0 to 9)";
        event.finger = static_cast<int>(*f);
        return position(xText, yText, afterY);
    }
    if (verb == "pad") {
        event.verb = ScriptVerb::Pad;
        std::string_view afterName, afterValue;
        // Unlike an axis, a pad control is a single word: "pad right x 0.6" takes "x" as the value
        // and reports it as bad.
        const std::string_view name = firstWord(args, afterName);
        const std::string_view valueText = firstWord(afterName, afterValue);
        if (valueText.empty()) return std::string("pad needs a control name and a value");
        const auto value = parseNumber(valueText);
        if (!value) return "bad pad value " + quoted(valueText);
        if (*value < -1.0 || *value > 1.0)
            return "pad value " + quoted(valueText) + " is outside -1..1";
        if (!afterValue.empty()) return "unexpected " + quoted(afterValue) + " after the value";
        event.name = name;
        event.value = static_cast<float>(*value);
        return std::nullopt;
    }
    if (verb == "back") {
        event.verb = ScriptVerb::Back;
        if (!args.empty()) return "unexpected " + quoted(args) + " after back";
        return std::nullopt;
    }
    if (verb == "click") {
        event.verb = ScriptVerb::Click;
        if (args.empty()) return std::string("missing object path after click");
        // A single leading '/' is allowed (a path from the root); no other part is empty.
        const std::string_view parts = args.front() == '/' ? args.substr(1) : args;
        // The empty test comes first because back() needs at least one character; a lone "/"
        // leaves `parts` empty and is refused here. The event keeps the path as written, leading
        // '/' included.
        if (parts.empty() || parts.back() == '/' || parts.find("//") != std::string_view::npos)
            return "bad object path " + quoted(args) + " (empty part)";
        event.name = args;
        return std::nullopt;
    }
    return "unknown verb " + quoted(verb) +
           " (expected press, release, axis, touch, touchdown, touchmove, touchup, pad, back or "
           "click)";
}

}  // namespace

std::optional<InputScript> InputScript::parse(std::string_view text, std::string_view sourceName,
                                              std::string* error) {
    InputScript script;
    std::string errors;
    int number = 0;
    int bad = 0;
    // `<=` lets the last line count without a newline after it; `start` then becomes size + 1 and
    // ends the loop. Empty text makes one pass over an empty line and yields a valid script
    // without events.
    for (std::size_t start = 0; start <= text.size();) {
        ++number;
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view line = trim(stripComment(text.substr(start, end - start)));
        start = end + 1;
        if (line.empty()) continue;
        ScriptEvent event;
        // Counted from 1 over every line, blank and comment lines too, so the number matches what
        // a text editor shows.
        event.line = number;
        if (auto problem = parseLine(line, event)) {
            if (!errors.empty()) errors += '\n';
            errors += std::string(sourceName) + ":" + std::to_string(number) + ": " + *problem;
            // A file that is no script at all is not worth every line.
            if (++bad == kMaxReportedErrors) {
                if (start <= text.size())
                    errors += "\n" + std::string(sourceName) + ": stopped after " +
                              std::to_string(kMaxReportedErrors) + " bad lines";
                break;
            }
        } else {
            script.events_.push_back(std::move(event));
        }
    }
    // One bad line fails the whole script: the good events are dropped, so a run never replays
    // part of a file.
    if (!errors.empty()) {
        if (error) *error = std::move(errors);
        return std::nullopt;
    }
    // apply() stops at the first event that is not yet due and endTime() reads the last one, so
    // both need this order. The sort must be stable to keep events of equal time in file order,
    // such as a press and its release.
    std::stable_sort(script.events_.begin(), script.events_.end(),
                     [](const ScriptEvent& a, const ScriptEvent& b) { return a.time < b.time; });
    return script;
}

std::optional<InputScript> InputScript::load(const std::filesystem::path& path,
                                             std::string* error) {
    std::string readError;
    auto text = readFile(path, &readError);
    if (!text) {
        if (error) *error = "input script " + readError;
        return std::nullopt;
    }
    return parse(*text, path.string(), error);
}

// Expects one of the three finger verbs; whatever is not a down or a move is fed as a lift.
void feedScriptFinger(Input& input, const ScriptEvent& event) {
    const std::int64_t id = scriptFingerId(event.finger);
    if (event.verb == ScriptVerb::TouchDown)
        input.touchBegan(id, event.position);
    else if (event.verb == ScriptVerb::TouchMove)
        input.touchMoved(id, event.position);
    else
        input.touchEnded(id, event.position);
}

// An empty `onClick` stays empty in the copy, so the overload below still sees that there is no
// click handler.
std::size_t InputScript::apply(double now, Input& input, const ClickHandler& onClick) {
    Handlers handlers;
    handlers.click = onClick;
    return apply(now, input, handlers);
}

std::size_t InputScript::apply(double now, Input& input, const Handlers& handlers) {
    const ClickHandler& onClick = handlers.click;
    std::size_t count = 0;
    // A clock that jumps ahead runs all events it passed in this one call. One that goes back runs
    // nothing, and events already applied do not repeat until rewind().
    while (next_ < events_.size() && events_[next_].time <= now + timeSlack) {
        // `next_` moves on before the event is handed out, so a handler that calls apply() again
        // continues with the following event instead of repeating this one.
        const ScriptEvent& event = events_[next_++];
        ++count;
        switch (event.verb) {
            case ScriptVerb::Press:
                // Held under the script's own source, so a later release in the script does not
                // let go of a button that another source still holds.
                input.press(event.name, InputSource::Script);
                break;
            case ScriptVerb::Release:
                input.release(event.name, InputSource::Script);
                break;
            case ScriptVerb::Axis:
                input.setAxis(event.name, event.value, InputSource::Script);
                break;
            case ScriptVerb::Touch:
                input.tap(event.position);
                break;
            case ScriptVerb::Back:
                input.pressBack();
                break;
            case ScriptVerb::TouchDown:
            case ScriptVerb::TouchMove:
            case ScriptVerb::TouchUp: {
                // A handler replaces the raw feed rather than adding to it; one that also wants
                // the raw touch has to call feedScriptFinger() itself.
                if (handlers.finger)
                    handlers.finger(event);
                else
                    feedScriptFinger(input, event);
                break;
            }
            case ScriptVerb::Pad:
                if (handlers.pad) {
                    handlers.pad(event.name, event.value);
                } else {
                    Log::warning("Input script pad " + event.name +
                                 " ignored: gamepad events need the window");
                }
                break;
            case ScriptVerb::Click:
                if (onClick) {
                    onClick(event.name);
                } else {
                    Log::warning("Input script click on " + event.name +
                                 " ignored: nothing handles clicks");
                }
                break;
        }
    }
    // Events that were only logged as ignored are counted too, as they are used up all the same.
    return count;
}

}  // namespace dusk
