// Timed input for headless runs: a text file of "TIME verb ..." lines replayed into an
// Input as the run's clock passes each time.
//
//   # comment (also after a line's content, from a '#' that starts a word)
//   0.5  press Fire           hold the button (names may contain spaces: "Mouse X")
//   1.0  release Fire
//   1.0  axis Horizontal -0.5 the last word is the value, in -1..1
//   2.0  touch 320 240        a touch that begins and ends at that position
//   2.1  touchdown 1 160 140  finger 1 (0 to 9) down at that position; it stays down
//   2.2  touchmove 1 160 240  and is dragged there
//   2.3  touchup 1 160 240    and lifted there
//   2.4  pad rightx 0.6       a gamepad control by SDL's name, at -1..1 (buttons: 1 or 0)
//   2.5  back                 the device back key
//   3.0  click Canvas/Menu/Play  press the UI button at that object path
//
// Times are seconds from 0 to kMaxRunSeconds, in any order; events run in time order, lines with
// equal times in file order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <glm/vec2.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/input/input.h"

namespace dusk {

// The longest a run lasts, in seconds of game time (about eleven days); a script time or
// --seconds beyond it is refused rather than run forever.
inline constexpr double kMaxRunSeconds = 1.0e6;

enum class ScriptVerb {
    Press,
    Release,
    Axis,
    Touch,
    Back,
    Click,
    Pad,
    TouchDown,
    TouchMove,
    TouchUp
};

struct ScriptEvent {
    double time = 0.0;
    ScriptVerb verb = ScriptVerb::Press;
    std::string name;  // button or axis name; object path for Click
    float value = 0.0f;
    glm::vec2 position{0.0f};
    int finger = 0;  // TouchDown, TouchMove, TouchUp
    int line = 0;    // in the script file, for messages

    bool operator==(const ScriptEvent&) const = default;
};

// The raw touch id of a script's finger: far from the ids devices use.
constexpr std::int64_t scriptFingerId(int finger) {
    return std::int64_t(1) << 40 | finger;
}
// A script's touchdown, touchmove or touchup as the input's raw touch of that finger.
void feedScriptFinger(Input& input, const ScriptEvent& event);

class InputScript {
  public:
    static constexpr int kMaxReportedErrors = 20;

    using ClickHandler = std::function<void(std::string_view path)>;
    // Where the events go that need more than the named input: clicks; gamepad controls,
    // which only a device layer can put through its bindings and dead zones; fingers,
    // which a device layer hands to the on-screen controls as well.
    struct Handlers {
        ClickHandler click;
        std::function<void(std::string_view control, float value)> pad;
        std::function<void(const ScriptEvent& event)> finger;
    };

    // Parses script text. `sourceName` names the file in messages. On failure returns
    // nullopt and sets `error` to one line per bad line: "inputs.txt:7: unknown verb 'jump'",
    // each quoting at most 80 characters of the line, and stops at the 20th bad line.
    static std::optional<InputScript> parse(std::string_view text, std::string_view sourceName,
                                            std::string* error = nullptr);
    // Reads and parses a script file; a file that can't be read is an error too.
    static std::optional<InputScript> load(const std::filesystem::path& path,
                                           std::string* error = nullptr);

    // Applies, in order, every event not applied yet whose time is at most `now` (with a
    // little slack, so an event at 1.0 is not a frame late when the clock sums 1/60 steps).
    // Buttons and axes are fed as InputSource::Script. Clicks go to `onClick`; without one
    // they are logged as warnings. Returns how many events ran.
    std::size_t apply(double now, Input& input, const ClickHandler& onClick = {});
    // The same with every kind of handler. Without a finger handler a finger goes to the
    // input's raw touches (id scriptFingerId); without a pad handler a pad event is logged
    // as a warning.
    std::size_t apply(double now, Input& input, const Handlers& handlers);

    const std::vector<ScriptEvent>& events() const { return events_; }
    std::size_t applied() const { return next_; }
    bool finished() const { return next_ == events_.size(); }
    // Time of the last event, 0 for an empty script.
    double endTime() const { return events_.empty() ? 0.0 : events_.back().time; }
    void rewind() { next_ = 0; }

  private:
    std::vector<ScriptEvent> events_;
    std::size_t next_ = 0;
};

}  // namespace dusk
