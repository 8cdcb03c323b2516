// Input: frame edges of buttons, several sources on one name, axes, touch phases, the
// back key and the platform.
#include "engine/input/input.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace dusk {

// Checks what a game reads from Input in each frame, with presses, axes, touches and the back key
// fed in by hand. Button edges, touch phases and the back key are tied to the frame and move on at
// endFrame(), while held buttons and axis values stay until a source changes them. Buttons and
// axes keep a state for each source, so several devices can work one name. Buttons are tested from
// a table of frames, replayed once with events fed before beginFrame() and once after it. The
// printer picks its text by enum value, so its names must keep the order of TouchPhase.
void PrintTo(TouchPhase phase, std::ostream* out) {
    static const char* names[] = {"Began", "Moved", "Stationary", "Ended", "Cancelled"};
    *out << names[static_cast<int>(phase)];
}

namespace {

// One frame of a button table: what is fed, then what the game reads in that frame.
// 'K'/'k' press/release by the keyboard, 'G'/'g' by the gamepad.
struct FrameStep {
    const char* feed;
    // Expected readings once the whole feed is in. held is the final state, while pressed and
    // released say that the edge happened at some point in the frame, so "Kk" expects false, true,
    // true.
    bool held, pressed, released;
};

// The frames run in order on one Input, so each row builds on the state the earlier rows left.
struct ButtonCase {
    const char* name;
    std::vector<FrameStep> frames;
};

// Applies the letters from left to right, all to the button Fire. An empty string feeds nothing,
// which gives a frame where only time passes.
void feed(Input& input, const char* ops) {
    for (const char* c = ops; *c; ++c) {
        switch (*c) {
            case 'K':
                input.press("Fire", InputSource::Keyboard);
                break;
            case 'k':
                input.release("Fire", InputSource::Keyboard);
                break;
            case 'G':
                input.press("Fire", InputSource::Gamepad);
                break;
            case 'g':
                input.release("Fire", InputSource::Gamepad);
                break;
        }
    }
}

// Edges belong to the button as a whole, not to a source: pressed comes when the first source
// takes hold and released when the last lets go. Over K, G, k, g only the first and last frames
// show an edge.
const ButtonCase buttonCases[] = {
    {"press, hold, release",
     {{"K", true, true, false},
      {"", true, false, false},
      {"k", false, false, true},
      {"", false, false, false}}},
    {"press and release in one frame", {{"Kk", false, true, true}, {"", false, false, false}}},
    {"release, press again in one frame",
     {{"K", true, true, false}, {"kK", true, true, true}, {"", true, false, false}}},
    {"pressing twice is one press", {{"K", true, true, false}, {"K", true, false, false}}},
    {"second source adds no press; held until both let go",
     {{"K", true, true, false},
      {"G", true, false, false},
      {"k", true, false, false},
      {"g", false, false, true}}},
    {"both sources in one frame", {{"KG", true, true, false}, {"gk", false, false, true}}},
    {"release by a source that never held it", {{"g", false, false, false}}},
    {"keyboard release while gamepad holds", {{"G", true, true, false}, {"k", true, false, false}}},
};

// Device events arrive either between frames (polled before beginFrame) or during one.
class ButtonFrames : public ::testing::TestWithParam<bool> {};

TEST_P(ButtonFrames, PressedAndReleasedLastExactlyOneFrame) {
    const bool feedBeforeBegin = GetParam();
    for (const auto& c : buttonCases) {
        SCOPED_TRACE(c.name);
        // A fresh Input for each case, so a button still held at the end of one cannot reach the
        // next.
        Input input;
        for (std::size_t i = 0; i < c.frames.size(); ++i) {
            SCOPED_TRACE("frame " + std::to_string(i));
            const auto& step = c.frames[i];
            // An edge fed here must survive beginFrame(); clearing edges there would lose events
            // polled between frames.
            if (feedBeforeBegin) feed(input, step.feed);
            input.beginFrame();
            if (!feedBeforeBegin) feed(input, step.feed);
            EXPECT_EQ(input.held("Fire"), step.held);
            EXPECT_EQ(input.pressed("Fire"), step.pressed);
            EXPECT_EQ(input.released("Fire"), step.released);
            input.endFrame();
        }
    }
}

// The function supplies the suffix of the test name, which gtest limits to letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Input, ButtonFrames, ::testing::Values(true, false), [](const auto& info) {
    return info.param ? "FedBeforeBegin" : "FedDuring";
});

TEST(Input, UnknownNamesReadAsRest) {
    Input input;
    EXPECT_EQ(input.axis("Nothing"), 0.0f);
    EXPECT_FALSE(input.held("Nothing"));
    EXPECT_FALSE(input.pressed("Nothing"));
    EXPECT_FALSE(input.released("Nothing"));
    EXPECT_TRUE(input.touches().empty());
    EXPECT_FALSE(input.backPressed());
}

TEST(Input, AxisValuesAreClampedAndCombined) {
    // Values beyond the range stop at -1 or 1, infinity included. NaN has no side to stop at, so
    // it reads as rest.
    const struct {
        float value, expected;
    } clamps[] = {{0.25f, 0.25f},
                  {-1.0f, -1.0f},
                  {3.0f, 1.0f},
                  {-7.5f, -1.0f},
                  {std::numeric_limits<float>::quiet_NaN(), 0.0f},
                  {std::numeric_limits<float>::infinity(), 1.0f}};
    for (const auto& c : clamps) {
        Input input;
        input.setAxis("Horizontal", c.value);
        EXPECT_EQ(input.axis("Horizontal"), c.expected) << c.value;
    }

    Input input;
    input.setAxis("Horizontal", 1.0f, InputSource::Keyboard);
    // The strongest value is the one furthest from zero, with its sign kept, and sources are not
    // added up: 1.0 against -0.4 reads 1.0, not 0.6. Once the keyboard is back at 0, the gamepad's
    // -0.4 shows.
    input.setAxis("Horizontal", -0.4f, InputSource::Gamepad);
    EXPECT_EQ(input.axis("Horizontal"), 1.0f);  // the strongest source wins
    input.setAxis("Horizontal", 0.0f, InputSource::Keyboard);
    EXPECT_EQ(input.axis("Horizontal"), -0.4f);
    input.setAxis("Horizontal", -0.9f, touchControlSource(1));
    EXPECT_EQ(input.axis("Horizontal"), -0.9f);
    input.endFrame();
    EXPECT_EQ(input.axis("Horizontal"), -0.9f);  // axes hold across frames
}

TEST(Input, ReleasingASourceLetsGoOfEverythingItHeld) {
    Input input;
    input.press("Fire", InputSource::Gamepad);
    input.press("Jump", InputSource::Gamepad);
    input.press("Jump", InputSource::Keyboard);
    input.setAxis("Vertical", 0.7f, InputSource::Gamepad);
    input.setAxis("Horizontal", 0.2f, InputSource::Keyboard);
    // Ends the frame of the presses, so the edges read below come from releaseSource() alone.
    input.endFrame();

    input.releaseSource(InputSource::Gamepad);
    EXPECT_FALSE(input.held("Fire"));
    EXPECT_TRUE(input.released("Fire"));
    // The keyboard still holds Jump, so losing the gamepad neither lets it go nor shows a released
    // edge. Fire had no other source and gets both.
    EXPECT_TRUE(input.held("Jump"));
    EXPECT_FALSE(input.released("Jump"));
    EXPECT_EQ(input.axis("Vertical"), 0.0f);
    EXPECT_EQ(input.axis("Horizontal"), 0.2f);
}

// Keeps the order of touches(), so the expected lists below name touch 7 before touch 8, as they
// began.
std::vector<TouchPhase> phases(const Input& input) {
    std::vector<TouchPhase> out;
    for (const auto& t : input.touches()) out.push_back(t.phase);
    return out;
}

TEST(Input, TouchPhasesFollowTheFrames) {
    using P = TouchPhase;
    Input input;
    input.touchBegan(7, {10, 20});
    input.touchMoved(7, {12, 20});  // still seen beginning, at the new place
    EXPECT_EQ(phases(input), std::vector<P>{P::Began});
    EXPECT_EQ(input.touch(7)->position, glm::vec2(12, 20));
    input.endFrame();
    EXPECT_EQ(phases(input), std::vector<P>{P::Stationary});

    input.touchMoved(7, {15, 25});
    input.touchBegan(8, {100, 100});
    EXPECT_EQ(phases(input), (std::vector<P>{P::Moved, P::Began}));
    input.endFrame();
    EXPECT_EQ(phases(input), (std::vector<P>{P::Stationary, P::Stationary}));

    // An ended or cancelled touch stays listed until endFrame(), so the game can still read its
    // phase and its last position.
    input.touchEnded(7, {16, 26});
    input.touchCancelled(8);
    input.touchEnded(99, {0, 0});  // unknown: ignored
    EXPECT_EQ(phases(input), (std::vector<P>{P::Ended, P::Cancelled}));
    EXPECT_EQ(input.touch(7)->position, glm::vec2(16, 26));
    input.endFrame();
    EXPECT_TRUE(input.touches().empty());

    input.touchMoved(5, {1, 1});  // a move for a touch we never saw begins it
    EXPECT_EQ(phases(input), std::vector<P>{P::Began});
}

TEST(Input, TouchEndingInItsFirstFrameIsSeenBeginningThenEnding) {
    using P = TouchPhase;
    Input input;
    // tap() begins and ends a touch in one call, but the end is held back until the next frame;
    // otherwise the game would never see it begin. Its id is below zero, apart from the positive
    // ids used for other touches here.
    const auto id = input.tap({30, 40});
    EXPECT_LT(id, 0);
    EXPECT_EQ(phases(input), std::vector<P>{P::Began});
    input.endFrame();
    EXPECT_EQ(phases(input), std::vector<P>{P::Ended});
    EXPECT_EQ(input.touch(id)->position, glm::vec2(30, 40));
    input.endFrame();
    EXPECT_TRUE(input.touches().empty());

    // A later tap gets a new id even though the first touch is already gone.
    EXPECT_NE(input.tap({0, 0}), id);
}

TEST(Input, BackKeyLastsOneFrameAndPlatformIsSettable) {
    Input input;
    input.pressBack();
    // As with buttons, a back press that came before beginFrame() must still be readable in that
    // frame.
    input.beginFrame();
    EXPECT_TRUE(input.backPressed());
    input.endFrame();
    input.beginFrame();
    EXPECT_FALSE(input.backPressed());
    EXPECT_EQ(input.frame(), 2u);

    EXPECT_EQ(input.platform(), Platform::Desktop);
    input.setPlatform(Platform::Phone);
    EXPECT_EQ(input.platform(), Platform::Phone);
    EXPECT_EQ(parsePlatform("phone"), Platform::Phone);
    EXPECT_EQ(parsePlatform(platformName(Platform::Desktop)), Platform::Desktop);
    // Names are matched with their case, and an unknown one gives no value instead of a default
    // platform.
    EXPECT_EQ(parsePlatform("Phone"), std::nullopt);
}

}  // namespace
}  // namespace dusk
