// Input scripts: what parses, what each bad line says, and replay against a frame clock.
#include "engine/input/input_script.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <system_error>

#include "engine/core/files.h"
#include "engine/core/log.h"

namespace dusk {

// Checks that script text becomes a list of events sorted by time, or else a report of its bad
// lines, and that the events reach the game in the right frame. parse works on text and load on a
// file; both give nothing on failure and fill the error string. Replay calls apply with the
// current time between beginFrame and endFrame of an Input, and the script remembers how far it
// got until rewind. This printer makes failed event comparisons readable, and it has to sit in the
// namespace of ScriptEvent for GoogleTest to find it.
void PrintTo(const ScriptEvent& e, std::ostream* out) {
    *out << "line " << e.line << ": " << e.time << " verb " << static_cast<int>(e.verb) << " '"
         << e.name << "' " << e.value << " (" << e.position.x << ", " << e.position.y << ")";
}

namespace {

// Builds an expected event. The line number comes before the value and position because every
// event has one, while many verbs need neither of the others.
ScriptEvent event(double time, ScriptVerb verb, std::string name, int line, float value = 0.0f,
                  glm::vec2 position = {0, 0}) {
    ScriptEvent e;
    e.time = time;
    e.verb = verb;
    e.name = std::move(name);
    e.value = value;
    e.position = position;
    e.line = line;
    return e;
}

// As event, for the verbs that name a finger; name and value stay empty and zero, as the parser
// leaves them.
ScriptEvent finger(double time, ScriptVerb verb, int id, glm::vec2 position, int line) {
    ScriptEvent e = event(time, verb, "", line, 0.0f, position);
    e.finger = id;
    return e;
}

TEST(InputScript, ParsesEveryVerbInTimeOrder) {
    // The lines are out of order on purpose and mix in a comment, a blank line, a Windows line
    // end, extra spaces and an exponent. A # after a space starts a comment, as after Fire, but
    // the one inside Play#1 belongs to the path. Names may hold spaces: in "axis Mouse X -0.25"
    // the last word is the value and the rest the name.
    const char* text =
        "# warm-up\n"
        "\n"
        "2.5 back\r\n"
        "  0.5   press   Fire  # hold it\n"
        "1 axis Mouse X -0.25\n"
        "0.5 release Fire\n"
        "3e0 touch 320 240.5\n"
        "4 click Canvas/Main Menu/Play#1\n"
        "0 press Jump\n"
        "5 click /Canvas/Quit\n"
        "6 touchdown 2 100 50\n"
        "6.5 pad righttrigger 1\n";
    std::string error;
    auto script = InputScript::parse(text, "moves.txt", &error);
    ASSERT_TRUE(script) << error;
    using V = ScriptVerb;
    EXPECT_EQ(script->events(), (std::vector<ScriptEvent>{
                                    event(0, V::Press, "Jump", 9),
                                    event(0.5, V::Press, "Fire", 4),
                                    event(0.5, V::Release, "Fire", 6),
                                    event(1, V::Axis, "Mouse X", 5, -0.25f),
                                    event(2.5, V::Back, "", 3),
                                    event(3, V::Touch, "", 7, 0.0f, {320, 240.5f}),
                                    event(4, V::Click, "Canvas/Main Menu/Play#1", 8),
                                    event(5, V::Click, "/Canvas/Quit", 10),
                                    finger(6, V::TouchDown, 2, {100, 50}, 11),
                                    event(6.5, V::Pad, "righttrigger", 12, 1.0f),
                                }));
    // The time of the last event, here the pad line at 6.5.
    EXPECT_EQ(script->endTime(), 6.5);

    auto empty = InputScript::parse("# nothing\n\n", "empty.txt");
    ASSERT_TRUE(empty);
    // A script without events is valid and finished before it is ever applied.
    EXPECT_TRUE(empty->finished());
}

TEST(InputScript, BadLinesNameFileLineAndProblem) {
    // Numbers must use up their whole word, so "1.5s" is refused, and "nan" or an overflowing
    // "1e999" is no number either. In "1 axis 0.5" the only word is a number, so it is taken as
    // the value and the name is what is missing.
    const struct {
        const char* line;
        const char* message;
    } cases[] = {
        {"1 jump",
         "unknown verb 'jump' (expected press, release, axis, touch, touchdown, touchmove, "
         "touchup, pad, back or click)"},
        {"1 Press Fire",
         "unknown verb 'Press' (expected press, release, axis, touch, touchdown, touchmove, "
         "touchup, pad, back or click)"},
        {"soon press Fire", "bad time 'soon' (expected seconds)"},
        {"1.5s press Fire", "bad time '1.5s' (expected seconds)"},
        {"nan press Fire", "bad time 'nan' (expected seconds)"},
        {"-1 press Fire", "time '-1' is negative"},
        {"1e15 press Fire", "time '1e15' is beyond the longest run (1000000 seconds)"},
        {"1e300 back", "time '1e300' is beyond the longest run (1000000 seconds)"},
        {"1000000.001 back", "time '1000000.001' is beyond the longest run (1000000 seconds)"},
        {"2", "missing verb after the time"},
        {"1 press", "missing button name after press"},
        {"1 release  # no name", "missing button name after release"},
        {"1 axis", "missing axis name and value"},
        {"1 axis Horizontal", "missing value for axis 'Horizontal'"},
        {"1 axis 0.5", "missing axis name before the value"},
        {"1 axis Horizontal left", "bad axis value 'left'"},
        {"1 axis Horizontal 1.5", "axis value '1.5' is outside -1..1"},
        {"1 touch 10", "touch needs an X and a Y position"},
        {"1 touch ten 10", "bad touch X 'ten'"},
        {"1 touch 10 1e999", "bad touch Y '1e999'"},
        {"1 touch 10 20 30", "unexpected '30' after the touch position"},
        {"1 touchdown 1 10", "touchdown needs a finger (0 to 9), an X and a Y position"},
        {"1 touchmove 10 10 10", "bad finger '10' (expected 0 to 9)"},
        {"1 touchup 1.5 10 10", "bad finger '1.5' (expected 0 to 9)"},
        {"1 touchdown 1 10 20 30", "unexpected '30' after the touch position"},
        {"1 pad a", "pad needs a control name and a value"},
        {"1 pad leftx 2", "pad value '2' is outside -1..1"},
        {"1 pad leftx 0.5 0.5", "unexpected '0.5' after the value"},
        {"1 back now", "unexpected 'now' after back"},
        {"1 click", "missing object path after click"},
        {"1 click Canvas//Play", "bad object path 'Canvas//Play' (empty part)"},
        {"1 click Canvas/", "bad object path 'Canvas/' (empty part)"},
        {"1 click /", "bad object path '/' (empty part)"},
    };
    for (const auto& c : cases) {
        std::string error;
        const std::string text = std::string("0 press Ok\n# fine\n") + c.line + "\n";
        EXPECT_FALSE(InputScript::parse(text, "moves.txt", &error)) << c.line;
        EXPECT_EQ(error, std::string("moves.txt:3: ") + c.message) << c.line;
    }
}

TEST(InputScript, EveryBadLineIsReported) {
    std::string error;
    EXPECT_FALSE(InputScript::parse("1 jump\n2 press Fire\nx back\n", "a.txt", &error));
    EXPECT_EQ(error,
              "a.txt:1: unknown verb 'jump' (expected press, release, axis, touch, touchdown, "
              "touchmove, touchup, pad, back or click)\na.txt:3: bad time 'x' (expected "
              "seconds)");
}

// A file that is no script gives a short report: each bad line quoted to 80 characters
// (control bytes spelled out, a character never cut in two), and no more than 20 of them.
TEST(InputScript, ReportsOfAHugeOrHopelessFileStayShort) {
    std::string error;
    // 10 MiB of zero bytes without a line break, so all of it is a single line and a single word.
    const std::string nuls(10 << 20, '\0');
    EXPECT_FALSE(InputScript::parse(nuls, "zeros.bin", &error));
    std::string expected = "zeros.bin:1: bad time '";
    // Each zero byte is spelled with four characters, so 20 of them fill the 80 that are quoted.
    for (int i = 0; i < 20; ++i) expected += "\\x00";
    EXPECT_EQ(error, expected + "'... (10485760 bytes) (expected seconds)");

    // 78 letters and two characters of two bytes each make 80 characters in 82 bytes. The b added
    // below is the 81st character and the 83rd byte, so it is cut off and the report gives 83
    // bytes. A limit counted in bytes would have split the last character.
    const std::string word = std::string(78, 'a') + "\xc3\xa9\xc3\xa9";  // 80 characters, é é
    EXPECT_FALSE(InputScript::parse("1 " + word + "b\n", "long.txt", &error));
    EXPECT_NE(error.find("'" + word + "'... (83 bytes)"), std::string::npos) << error;

    std::string hopeless;
    for (int i = 0; i < 50; ++i) hopeless += "1 jump\n";
    EXPECT_FALSE(InputScript::parse(hopeless, "a.txt", &error));
    // 20 messages and the closing note make 21 lines, joined by 20 line breaks.
    EXPECT_EQ(std::count(error.begin(), error.end(), '\n'), 20) << error;
    EXPECT_NE(error.find("a.txt:20: unknown verb"), std::string::npos);
    EXPECT_EQ(error.find("a.txt:21:"), std::string::npos);
    EXPECT_NE(error.find("a.txt: stopped after 20 bad lines"), std::string::npos);
}

TEST(InputScript, LoadNamesTheFile) {
    std::string folder = (std::filesystem::temp_directory_path() / "duskline-in-XXXXXX").string();
    // mkdtemp writes the real name over the X's, so the string must be one that can be changed.
    ASSERT_NE(::mkdtemp(folder.data()), nullptr);
    const auto good = std::filesystem::path(folder) / "good.txt";
    const auto bad = std::filesystem::path(folder) / "bad.txt";
    ASSERT_FALSE(writeFileAtomic(good, "1 back\n"));
    ASSERT_FALSE(writeFileAtomic(bad, "1 back\n1 fly\n"));

    std::string error;
    auto script = InputScript::load(good, &error);
    ASSERT_TRUE(script) << error;
    EXPECT_EQ(script->events().size(), 1u);

    EXPECT_FALSE(InputScript::load(bad, &error));
    // rfind from position 0 matches only at the start, so the report has to begin with the full
    // path.
    EXPECT_EQ(error.rfind(bad.string() + ":2: unknown verb 'fly'", 0), 0u) << error;

    const auto missing = std::filesystem::path(folder) / "missing.txt";
    EXPECT_FALSE(InputScript::load(missing, &error));
    EXPECT_NE(error.find("could not read " + missing.string()), std::string::npos) << error;

    std::error_code ec;
    // The form with an error code does not throw, so trouble with the cleanup does not fail the
    // test.
    std::filesystem::remove_all(folder, ec);
}

// What the game saw in one frame of a replay.
struct Seen {
    // Counted from 0 at 60 frames a second, so 0.5 s is frame 30.
    int frame;
    std::string what;
    // Needed to compare the whole recorded list with the expected one.
    bool operator==(const Seen&) const = default;
};

// Lets GoogleTest print the entries when the lists differ.
std::ostream& operator<<(std::ostream& out, const Seen& s) {
    return out << "frame " << s.frame << ": " << s.what;
}

TEST(InputScript, ReplaysEachEventOnceInTheFrameItIsDue) {
    auto script = InputScript::parse(
        "0.5 press Fire\n"
        "0.5 release Fire\n"
        "1.0 axis Horizontal 0.5\n"
        "1.0 touch 5 6\n"
        "1.5 click Canvas/Play\n"
        "2.0 back\n"
        "2.0 release Jump\n",
        "replay.txt");
    ASSERT_TRUE(script);

    Input input;
    input.press("Jump", InputSource::Keyboard);  // the script's release must not drop it
    std::vector<Seen> seen;
    const double step = 1.0 / 60.0;
    double now = 0.0;
    bool axisSeen = false;
    // The last events are due at 2.0 s, frame 120. The 30 frames after that would show an event
    // that came twice.
    for (int frame = 0; frame <= 150; ++frame) {
        input.beginFrame();
        // Clicks do not go through Input; they are handed to this function while apply runs, so
        // they are recorded before anything read from the Input below.
        script->apply(now, input, [&](std::string_view path) {
            seen.push_back({frame, "click " + std::string(path)});
        });
        // Both questions can be true in one frame: a press and release of the same time must not
        // cancel out.
        if (input.pressed("Fire")) seen.push_back({frame, "pressed Fire"});
        if (input.released("Fire")) seen.push_back({frame, "released Fire"});
        // Records only the frame in which the axis reaches 0.5; it holds that value afterwards and
        // would otherwise be listed each frame.
        if (input.axis("Horizontal") == 0.5f && !axisSeen) seen.push_back({frame, "axis"});
        axisSeen = input.axis("Horizontal") == 0.5f;
        // Every phase but Began is listed as ended, so a touch that lasted a third frame would add
        // an entry and fail the comparison.
        for (const auto& t : input.touches())
            seen.push_back({frame, t.phase == TouchPhase::Began ? "touch began" : "touch ended"});
        if (input.backPressed()) seen.push_back({frame, "back"});
        // Would be listed from frame 120 on if the script's release took away the key that the
        // keyboard holds.
        if (!input.held("Jump")) seen.push_back({frame, "Jump let go"});
        input.endFrame();
        now += step;  // sums to a little under or over each whole time
    }
    EXPECT_TRUE(script->finished());
    // A plain touch is a whole tap: it begins in frame 60 and ends by itself in the next one.
    EXPECT_EQ(seen, (std::vector<Seen>{{30, "pressed Fire"},
                                       {30, "released Fire"},
                                       {60, "axis"},
                                       {60, "touch began"},
                                       {61, "touch ended"},
                                       {90, "click Canvas/Play"},
                                       {120, "back"}}));
    // apply returns how many events it delivered; after the end that is none, however late the
    // time.
    EXPECT_EQ(script->apply(1e9, input), 0u);

    script->rewind();
    Log::clearLines();
    // After the rewind one call catches up on everything due. An event at exactly the given time
    // counts, so the click at 1.5 is the fifth and the two at 2.0 wait. The click is counted
    // although nothing takes it.
    EXPECT_EQ(script->apply(1.5, input), 5u);
    EXPECT_TRUE(Log::contains(LogLevel::Warning,
                              "Input script click on Canvas/Play ignored: nothing handles clicks"));
}

// A finger stays down between its lines; with nothing to take it a pad event is a warning.
TEST(InputScript, FingersHoldTheirTouchAndPadsNeedAHandler) {
    auto script = InputScript::parse(
        "0.1 touchdown 3 10 20\n0.2 touchmove 3 30 20\n0.3 touchup 3 30 25\n0.3 pad a 1\n",
        "fingers.txt");
    ASSERT_TRUE(script);
    Input input;
    std::vector<std::pair<TouchPhase, glm::vec2>> phases;
    Log::clearLines();
    // Steps of 0.05 s put one frame between the finger's lines, in which it must be reported as
    // stationary.
    for (double now = 0.0; now < 0.4; now += 0.05) {
        input.beginFrame();
        script->apply(now, input);
        for (const auto& t : input.touches()) {
            // A scripted finger has an id of its own making, not the bare number from the file.
            EXPECT_EQ(t.id, scriptFingerId(3));
            // Frames that repeat a phase are folded into one entry, so the list shows the changes
            // and where each began.
            if (phases.empty() || phases.back().first != t.phase)
                phases.push_back({t.phase, t.position});
        }
        input.endFrame();
    }
    using P = TouchPhase;
    // The end carries the position of the touchup line, 30 and 25, not the last one moved to.
    EXPECT_EQ(phases, (std::vector<std::pair<TouchPhase, glm::vec2>>{{P::Began, {10, 20}},
                                                                     {P::Stationary, {10, 20}},
                                                                     {P::Moved, {30, 20}},
                                                                     {P::Stationary, {30, 20}},
                                                                     {P::Ended, {30, 25}}}));
    EXPECT_TRUE(Log::contains(LogLevel::Warning,
                              "Input script pad a ignored: gamepad events need the window"));

    // With handlers the pad and the finger go there instead.
    script->rewind();
    std::vector<std::string> got;
    InputScript::Handlers h;
    h.pad = [&](std::string_view control, float v) {
        got.push_back(std::string(control) + " " + std::to_string(int(v)));
    };
    h.finger = [&](const ScriptEvent& e) { got.push_back("finger " + std::to_string(e.finger)); };
    Input quiet;
    quiet.beginFrame();
    // One call at 1.0 s delivers all four lines. At 0.3 the finger comes before the pad, as in the
    // file.
    EXPECT_EQ(script->apply(1.0, quiet, h), 4u);
    // A finger handler replaces the usual path, so the Input must not see the touches as well.
    EXPECT_TRUE(quiet.touches().empty());
    EXPECT_EQ(got, (std::vector<std::string>{"finger 3", "finger 3", "finger 3", "a 1"}));
}

}  // namespace
}  // namespace dusk
