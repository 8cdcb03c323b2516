// The game's view of its controls: named axes and buttons that keyboard, mouse, touch
// controls, gamepad, input scripts and tests all feed, plus raw touches, the device back
// key and the platform the game runs on.
#pragma once

#include <cmath>
#include <cstdint>
#include <functional>
#include <glm/vec2.hpp>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace dusk {

enum class Platform { Desktop, Phone };

std::string_view platformName(Platform platform);  // "desktop", "phone"
std::optional<Platform> parsePlatform(std::string_view name);

// Who holds a button or sets an axis. Each on-screen control is its own source, so two
// controls bound to one name combine like two keys do.
enum class InputSource : std::uint16_t {
    Direct = 0,  // tests and code calling the setters without saying who
    Keyboard,
    Mouse,
    Gamepad,
    Script,
    TouchControl = 256  // first on-screen control; see touchControlSource()
};

constexpr InputSource touchControlSource(int index) {
    return static_cast<InputSource>(static_cast<int>(InputSource::TouchControl) + index);
}

enum class TouchPhase { Began, Moved, Stationary, Ended, Cancelled };

struct Touch {
    std::int64_t id = 0;
    glm::vec2 position{0.0f};
    TouchPhase phase = TouchPhase::Began;
};

// The device layer's key and gamepad bindings as a settings screen works them; the app
// installs one on the Input where there are devices to bind.
class BindingEditor {
  public:
    enum class Device { Keyboard, Gamepad };
    virtual ~BindingEditor() = default;

    // The control that holds the named button ("Space" for "Jump"), or "" for none.
    virtual std::string controlFor(Device device, std::string_view button) const = 0;
    // The next key (or pad button) goes to `done` instead of the game; Escape (Back or
    // Start on a pad) gives up and hands over "".
    virtual void capture(Device device, std::function<void(std::string control)> done) = 0;
    // `control` now holds the named button, in place of the control that held it, and the
    // bindings file is written. False with the reason logged when it can not be saved.
    virtual bool rebind(Device device, std::string_view button, std::string_view control) = 0;
};

// The frame loop calls beginFrame() before the frame's behaviours and endFrame() after
// them. Input fed at any time is visible at once and stays visible until the endFrame()
// after it, so a press fed between frames (the usual device polling) is seen in the next
// frame, and one fed during a frame is seen for the rest of that frame.
//
// - A button is held while any source holds it. "Pressed" is true in the frame in which
//   it went from held by nobody to held by some source, "released" in the frame in which
//   the last holder let go; both can be true in one frame (a quick tap).
// - An axis reads the value of largest magnitude among its sources, clamped to -1..1.
// - A touch is Began in its first frame, Moved in a frame it moved, Stationary otherwise,
//   Ended or Cancelled in its last frame, then gone. A touch that ends in the frame it
//   began stays Began for that frame and reads Ended (at its last position) in the next.
class Input {
  public:
    void beginFrame();
    void endFrame();
    // Frames begun so far.
    std::uint64_t frame() const { return frame_; }

    // --- Reading ---
    float axis(std::string_view name) const;
    bool held(std::string_view name) const;
    bool pressed(std::string_view name) const;
    bool released(std::string_view name) const;
    const std::vector<Touch>& touches() const { return touches_; }
    const Touch* touch(std::int64_t id) const;
    bool backPressed() const { return backPressed_; }
    Platform platform() const { return platform_; }
    // The mouse's own motion since the last frame, in look-axis units and not clamped: a
    // fast flick turns the view as far as the hand moved, where the look axes saturate.
    // Its vertical part is turned round with the axis "Mouse Y" (the inverted look).
    glm::vec2 lookMotion() const {
        return inverted_.count("Mouse Y") ? glm::vec2(lookMotion_.x, -lookMotion_.y) : lookMotion_;
    }
    // The screen that touch positions are pixels of (the device layer sets it; headless
    // runs keep the 1280 x 720 of the user interface's layout).
    glm::vec2 screenSize() const { return screenSize_; }
    void setScreenSize(glm::vec2 size) {
        if (size.x >= 1.0f && size.y >= 1.0f) screenSize_ = size;
    }

    // --- Feeding ---
    // NaN reads as 0; 0 removes the source's contribution.
    void setAxis(std::string_view name, float value, InputSource source = InputSource::Direct);
    void setButton(std::string_view name, bool held, InputSource source = InputSource::Direct);
    void press(std::string_view name, InputSource source = InputSource::Direct) {
        setButton(name, true, source);
    }
    void release(std::string_view name, InputSource source = InputSource::Direct) {
        setButton(name, false, source);
    }
    // Lets go of every button and zeroes every axis the source holds, e.g. when a gamepad
    // is unplugged or the window loses focus.
    void releaseSource(InputSource source);

    // A begin for an id that is down restarts that touch; a move for an unknown id begins
    // it; an end or cancel for an unknown id is ignored.
    void touchBegan(std::int64_t id, glm::vec2 position);
    void touchMoved(std::int64_t id, glm::vec2 position);
    void touchEnded(std::int64_t id, glm::vec2 position);
    void touchCancelled(std::int64_t id);
    // A touch that begins and ends at once, with an id of its own (negative, so it never
    // meets a device id). Returns that id.
    std::int64_t tap(glm::vec2 position);

    // The device back key (Escape, a pad's Start or Back). A taker, when set, is asked
    // first: a press it takes is its own and backPressed() does not show it.
    void pressBack() {
        if (!backTaker_ || !backTaker_()) backPressed_ = true;
    }
    // A layer above the whole game (an ad on screen) that answers the back key before the
    // game does, so a dialog beneath does not also react. One at a time; {} removes it.
    void setBackTaker(std::function<bool()> taker) { backTaker_ = std::move(taker); }
    // Adds mouse motion for this frame (device layers; cleared by endFrame()).
    void addLookMotion(glm::vec2 units) {
        if (std::isfinite(units.x) && std::isfinite(units.y)) lookMotion_ += units;
    }
    // The bindings of the devices, or nullptr (headless runs, tests).
    BindingEditor* bindingEditor() const { return bindingEditor_; }
    void setBindingEditor(BindingEditor* editor) { bindingEditor_ = editor; }
    // Reads of the axis come out turned round (the player's inverted look).
    void setAxisInverted(std::string_view name, bool inverted);
    bool axisInverted(std::string_view name) const {
        return inverted_.find(name) != inverted_.end();
    }
    void setPlatform(Platform platform) {
        platform_ = platform;
        touchLayer_ = platform == Platform::Phone;
    }
    // Whether the on-screen touch controls are drawn and take presses: on a phone, until
    // the device layer says that mouse and keyboard (or a gamepad) are what is in use, and
    // again as soon as a finger touches (the way hybrid devices switch).
    bool touchLayerShown() const { return touchLayer_; }
    void setTouchLayerShown(bool shown) { touchLayer_ = shown; }

  private:
    struct Button {
        std::vector<InputSource> holders;
        bool pressed = false;
        bool released = false;
    };
    struct AxisSource {
        InputSource source;
        float value;
    };
    struct PendingEnd {
        std::int64_t id;
        TouchPhase phase;
    };

    Touch* findTouch(std::int64_t id);
    void endTouch(std::int64_t id, std::optional<glm::vec2> position, TouchPhase phase);

    std::map<std::string, Button, std::less<>> buttons_;
    std::map<std::string, std::vector<AxisSource>, std::less<>> axes_;
    std::set<std::string, std::less<>> inverted_;
    BindingEditor* bindingEditor_ = nullptr;
    std::function<bool()> backTaker_;
    std::vector<Touch> touches_;
    std::vector<PendingEnd> pendingEnds_;  // touches that ended in their first frame
    std::int64_t nextTapId_ = -1;
    std::uint64_t frame_ = 0;
    bool backPressed_ = false;
    glm::vec2 lookMotion_{0.0f};
    glm::vec2 screenSize_{1280.0f, 720.0f};
#if defined(__ANDROID__)
    Platform platform_ = Platform::Phone;
    bool touchLayer_ = true;
#else
    Platform platform_ = Platform::Desktop;
    bool touchLayer_ = false;
#endif
};

}  // namespace dusk
