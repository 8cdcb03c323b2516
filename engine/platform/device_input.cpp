// SDL events to named input.
#include "engine/platform/device_input.h"

#include <algorithm>
#include <cmath>

#include "engine/core/files.h"
#include "engine/core/log.h"
#include "engine/ui_draw/focus.h"
#include "engine/ui_draw/scroll_view.h"

namespace dusk {

namespace {
using Device = Bindings::Device;
using dusk::InputSource;

// The strings are the control names the bindings use for the mouse. A button beyond these five
// gives "", which handle passes to feed like any other name.
const char* mouseButtonName(Uint8 b) {
    switch (b) {
        case SDL_BUTTON_LEFT:
            return "Left";
        case SDL_BUTTON_RIGHT:
            return "Right";
        case SDL_BUTTON_MIDDLE:
            return "Middle";
        case SDL_BUTTON_X1:
            return "X1";
        case SDL_BUTTON_X2:
            return "X2";
        default:
            return "";
    }
}

// A fraction of the stick's full throw, applied in handle. Triggers do not use it.
constexpr float kStickDeadZone = 0.15f;
}  // namespace

// The name is tried as a button first, then as an axis. The event only goes into the queue here,
// so its effect comes when the queue is next emptied into handle.
bool pushGamepadEvent(std::string_view control, float value) {
    // A string_view need not end in a zero byte, and SDL's lookups take C strings.
    const std::string name(control);
    SDL_Event e{};
    if (auto b = SDL_GameControllerGetButtonFromString(name.c_str());
        b != SDL_CONTROLLER_BUTTON_INVALID) {
        // A button has no half way: 0.5 itself still counts as released, and anything above it as
        // pressed.
        const bool down = value > 0.5f;
        e.type = down ? SDL_CONTROLLERBUTTONDOWN : SDL_CONTROLLERBUTTONUP;
        e.cbutton.button = Uint8(b);
        e.cbutton.state = down ? SDL_PRESSED : SDL_RELEASED;
    } else if (auto a = SDL_GameControllerGetAxisFromString(name.c_str());
               a != SDL_CONTROLLER_AXIS_INVALID) {
        e.type = SDL_CONTROLLERAXISMOTION;
        e.caxis.axis = Uint8(a);
        // The clamp comes before the narrowing, so an oversized value cannot wrap around in 16
        // bits. 0.5 becomes 16384, and handle divides by the same 32767 to get about 0.5 back.
        e.caxis.value = Sint16(std::lround(std::clamp(value, -1.0f, 1.0f) * 32767.0f));
    } else {
        return false;
    }
    // SDL returns 1 only when the event was queued; 0 means an event filter dropped it and a
    // negative value is an error, so false does not always mean an unknown name.
    return SDL_PushEvent(&e) == 1;
}

// Every verb other than TouchDown and TouchMove is sent as the finger lifting, so callers should
// pass touch verbs only.
void pushFingerEvent(const ScriptEvent& event, int width, int height) {
    SDL_Event e{};
    e.type = event.verb == ScriptVerb::TouchDown   ? SDL_FINGERDOWN
             : event.verb == ScriptVerb::TouchMove ? SDL_FINGERMOTION
                                                   : SDL_FINGERUP;
    e.tfinger.fingerId = SDL_FingerID(scriptFingerId(event.finger));
    // SDL's finger positions are fractions of the window, from the top left.
    e.tfinger.x = event.position.x / float(std::max(width, 1));
    // Script positions count from the lower left, hence the flip, which handle undoes: y 180 in a
    // height of 720 goes out as 0.75 and comes back as 180. The lower bound of 1 keeps a window of
    // no pixels from dividing by zero.
    e.tfinger.y = 1.0f - event.position.y / float(std::max(height, 1));
    SDL_PushEvent(&e);
}

DeviceInput::DeviceInput(dusk::Input& input, dusk::UiPointer& pointer, Bindings bindings)
    : input_(input), pointer_(pointer), bindings_(std::move(bindings)) {}

DeviceInput::~DeviceInput() {
    for (auto& [id, pad] : pads_) SDL_GameControllerClose(pad);
}

// Publishes the sum of what one source's controls give the axis. Two keys at +1 are held to 1, +1
// and -1 cancel to 0, and with no parts left the sum is 0, which is how a release reaches the
// input.
void DeviceInput::axisChanged(const std::string& axis, InputSource source) {
    float sum = 0.0f;
    for (auto& [control, v] : axisParts_[{source, axis}]) sum += v;
    input_.setAxis(axis, std::clamp(sum, -1.0f, 1.0f), source);
}

// Callers give both readings of a control, and the binding picks one: an axis takes `value` times
// its sign, a button takes `down`. An unbound control does nothing.
void DeviceInput::feed(Bindings::Device device, const std::string& control, float value, bool down,
                       InputSource source) {
    const Binding* b = bindings_.find(device, control);
    if (!b) return;
    if (b->isAxis()) {
        auto& parts = axisParts_[{source, b->name}];
        // Only deflected controls stay in the map. The axis is published after an erase too, or it
        // would keep its last value.
        if (value == 0.0f)
            parts.erase(control);
        else
            parts[control] = value * b->sign;
        axisChanged(b->name, source);
    } else {
        input_.setButton(b->name, down, source);
    }
}

namespace {

// Keys and gamepad buttons that work the interface's focus, besides their bindings.
const char* focusKey(SDL_Keycode k) {
    switch (k) {
        case SDLK_UP:
            return dusk::FocusNavigator::kUp;
        case SDLK_DOWN:
            return dusk::FocusNavigator::kDown;
        case SDLK_LEFT:
            return dusk::FocusNavigator::kLeft;
        case SDLK_RIGHT:
            return dusk::FocusNavigator::kRight;
        case SDLK_RETURN:
        case SDLK_KP_ENTER:
            return dusk::FocusNavigator::kSubmit;
        default:
            return nullptr;
    }
}

const char* focusButton(SDL_GameControllerButton b) {
    switch (b) {
        case SDL_CONTROLLER_BUTTON_DPAD_UP:
            return dusk::FocusNavigator::kUp;
        case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
            return dusk::FocusNavigator::kDown;
        case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
            return dusk::FocusNavigator::kLeft;
        case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
            return dusk::FocusNavigator::kRight;
        case SDL_CONTROLLER_BUTTON_A:
            return dusk::FocusNavigator::kSubmit;
        case SDL_CONTROLLER_BUTTON_B:
            return dusk::FocusNavigator::kCancel;
        default:
            return nullptr;
    }
}

}  // namespace

// The first switch only decides whether the touch layer shows and never returns; the second does
// the work. True also covers input that is deliberately dropped, such as key repeats and mouse
// events made from touches. A waiting capture is looked at before back, focus and bindings, so the
// captured press does nothing else.
bool DeviceInput::handle(const SDL_Event& e, int width, int height) {
    auto pixel = [&](float nx, float ny) { return glm::vec2(nx * width, (1.0f - ny) * height); };
    // The touch layer follows the hand: a finger shows it, keys, the mouse and the gamepad
    // hide it (SDL also reports touches as mouse events: those are not the mouse).
    switch (e.type) {
        case SDL_FINGERDOWN:
            input_.setTouchLayerShown(true);
            break;
        case SDL_KEYDOWN:
        case SDL_CONTROLLERBUTTONDOWN:
            input_.setTouchLayerShown(false);
            break;
        case SDL_MOUSEMOTION:
            // Without this test the mouse event SDL makes from a finger would hide the layer that
            // the same finger had just shown.
            if (e.motion.which != SDL_TOUCH_MOUSEID) input_.setTouchLayerShown(false);
            break;
        case SDL_MOUSEBUTTONDOWN:
            if (e.button.which != SDL_TOUCH_MOUSEID) input_.setTouchLayerShown(false);
            break;
        default:
            break;
    }
    switch (e.type) {
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            bool down = e.type == SDL_KEYDOWN;
            SDL_Keycode k = e.key.keysym.sym;
            // Only a fresh press counts: the repeats of a key already held when the capture began
            // must not be taken as the choice.
            if (down && !e.key.repeat && capturing_ == BindingEditor::Device::Keyboard) {
                // The empty string means the capture was given up, so Escape and the back key
                // cannot be chosen here.
                finishCapture(k == SDLK_ESCAPE || k == SDLK_AC_BACK ? "" : SDL_GetKeyName(k));
                return true;
            }
            // These keys return before feed, so a binding on Escape has no effect.
            if (k == SDLK_ESCAPE || k == SDLK_AC_BACK) {
                if (down && !e.key.repeat) input_.pressBack();
                // Off phones Escape is also the interface's Cancel (back and close buttons).
                if (input_.platform() == dusk::Platform::Desktop)
                    input_.setButton(dusk::FocusNavigator::kCancel, down, InputSource::Keyboard);
                return true;
            }
            if (e.key.repeat) return true;
            if (const char* ui = focusKey(k)) input_.setButton(ui, down, InputSource::Keyboard);
            feed(Bindings::Device::Keyboard, SDL_GetKeyName(k), down ? 1.0f : 0.0f, down,
                 InputSource::Keyboard);
            return true;
        }
        case SDL_MOUSEMOTION:
            // The finger events already carry this touch to the pointer; taking the mouse copy as
            // well would deliver it twice.
            if (e.motion.which == SDL_TOUCH_MOUSEID) return true;
            if (captured_) {
                // Several motion events can come in one frame, so they add up until beginFrame
                // hands them over. Ten pixels to the right at 0.05 give 0.5. SDL's y grows
                // downwards, hence the minus below.
                mouseX_ += float(e.motion.xrel) * mouseSensitivity;
                mouseY_ -= float(e.motion.yrel) * mouseSensitivity;
            } else {
                pointer_.queue(dusk::UiPointer::Kind::Move, dusk::UiPointer::kMouse,
                               {float(e.motion.x), float(height - e.motion.y)});
            }
            return true;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            if (e.button.which == SDL_TOUCH_MOUSEID) return true;
            bool down = e.type == SDL_MOUSEBUTTONDOWN;
            // Bound mouse buttons work whether or not the mouse is captured; only the interface's
            // pointer depends on that.
            feed(Bindings::Device::Mouse, mouseButtonName(e.button.button), down ? 1.0f : 0.0f,
                 down, InputSource::Mouse);
            if (!captured_ && e.button.button == SDL_BUTTON_LEFT)
                pointer_.queue(down ? dusk::UiPointer::Kind::Press : dusk::UiPointer::Kind::Release,
                               dusk::UiPointer::kMouse,
                               {float(e.button.x), float(height - e.button.y)});
            return true;
        }
        case SDL_MOUSEWHEEL: {
            if (e.wheel.which == SDL_TOUCH_MOUSEID) return true;
            int y = e.wheel.y;
            // With flipped scrolling SDL reports the opposite sign, so -1 becomes 1 and counts as
            // up.
            if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) y = -y;
            // A tap of a button per notch event: pressed in the next frame, held in none.
            if (y != 0) {
                // Only the sign matters: an event of three notches is still one tap. Sideways
                // scrolling leaves y at 0 and does nothing.
                const char* way = y > 0 ? dusk::ScrollView::kWheelUp : dusk::ScrollView::kWheelDown;
                input_.setButton(way, true, InputSource::Mouse);
                input_.setButton(way, false, InputSource::Mouse);
            }
            return true;
        }
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            auto id = std::int64_t(e.tfinger.fingerId);
            glm::vec2 p = pixel(e.tfinger.x, e.tfinger.y);
            // Each finger event goes two ways with the same id and position, to the raw touches
            // and to the interface's pointer.
            if (e.type == SDL_FINGERDOWN) {
                input_.touchBegan(id, p);
                pointer_.queue(dusk::UiPointer::Kind::Press, id, p);
            } else if (e.type == SDL_FINGERMOTION) {
                input_.touchMoved(id, p);
                pointer_.queue(dusk::UiPointer::Kind::Move, id, p);
            } else {
                input_.touchEnded(id, p);
                pointer_.queue(dusk::UiPointer::Kind::Release, id, p);
            }
            return true;
        }
        case SDL_CONTROLLERDEVICEADDED: {
            // For an added device `which` is an index into SDL's device list, while removal gives
            // the instance id. The pads are therefore stored by instance id.
            if (SDL_GameController* pad = SDL_GameControllerOpen(e.cdevice.which)) {
                SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad));
                // SDL can announce a pad that is already open. Opening it again only adds a
                // reference, and this close gives that one back.
                if (pads_.count(id))
                    SDL_GameControllerClose(pad);
                else {
                    pads_[id] = pad;
                    const char* name = SDL_GameControllerName(pad);  // may have none
                    dusk::Log::info(std::string("Gamepad connected: ") +
                                    (name ? name : "(unnamed)"));
                }
            }
            return true;
        }
        case SDL_CONTROLLERDEVICEREMOVED: {
            auto it = pads_.find(e.cdevice.which);
            if (it != pads_.end()) {
                SDL_GameControllerClose(it->second);
                pads_.erase(it);
            }
            // The parts are kept per source, not per pad, so losing one of two pads lets go of
            // what both hold. Parts left behind would be added to the next stick movement.
            for (auto& [key, parts] : axisParts_)
                if (key.first == InputSource::Gamepad) parts.clear();
            input_.releaseSource(InputSource::Gamepad);
            return true;
        }
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP: {
            bool down = e.type == SDL_CONTROLLERBUTTONDOWN;
            auto button = SDL_GameControllerButton(e.cbutton.button);
            if (down && capturing_ == BindingEditor::Device::Gamepad) {
                const char* name = SDL_GameControllerGetStringForButton(button);
                // Start and Back give up the capture, as does a button SDL has no name for.
                const bool giveUp = button == SDL_CONTROLLER_BUTTON_START ||
                                    button == SDL_CONTROLLER_BUTTON_BACK || !name;
                finishCapture(giveUp ? "" : name);
                return true;
            }
            // Like Escape, these two act on the press alone and never reach the bindings.
            if (button == SDL_CONTROLLER_BUTTON_START || button == SDL_CONTROLLER_BUTTON_BACK) {
                if (down) input_.pressBack();
                return true;
            }
            if (const char* ui = focusButton(button))
                input_.setButton(ui, down, InputSource::Gamepad);
            if (const char* name = SDL_GameControllerGetStringForButton(button))
                feed(Bindings::Device::Gamepad, name, down ? 1.0f : 0.0f, down,
                     InputSource::Gamepad);
            return true;
        }
        case SDL_CONTROLLERAXISMOTION: {
            auto axis = SDL_GameControllerAxis(e.caxis.axis);
            const char* name = SDL_GameControllerGetStringForAxis(axis);
            if (!name) return true;
            // The lowest 16-bit value, -32768, would otherwise come out slightly below -1.
            float v = std::max(-1.0f, float(e.caxis.value) / 32767.0f);
            bool trigger =
                axis == SDL_CONTROLLER_AXIS_TRIGGERLEFT || axis == SDL_CONTROLLER_AXIS_TRIGGERRIGHT;
            if (trigger) {
                // A trigger rests at 0 and gets no dead zone, so an axis bound to it follows the
                // lightest pull.
                feed(Bindings::Device::Gamepad, name, v, v > 0.5f, InputSource::Gamepad);
            } else {
                float mag = std::abs(v);
                // What lies beyond the dead zone is stretched over the whole range, so the value
                // starts from 0 at the edge instead of jumping to 0.15, and still reaches 1. A raw
                // 0.575 gives 0.5, which is where a button bound to the stick starts to count as
                // held.
                v = mag < kStickDeadZone
                        ? 0.0f
                        : std::copysign((mag - kStickDeadZone) / (1.0f - kStickDeadZone), v);
                feed(Bindings::Device::Gamepad, name, v, std::abs(v) > 0.5f, InputSource::Gamepad);
                // The left stick also moves the interface's focus.
                if (axis == SDL_CONTROLLER_AXIS_LEFTX || axis == SDL_CONTROLLER_AXIS_LEFTY) {
                    // Both directions are set on every movement, so a stick thrown straight from
                    // left to right lets go of the one as it presses the other. The limit of 0.6
                    // applies after the stretching, a raw 0.66.
                    const bool x = axis == SDL_CONTROLLER_AXIS_LEFTX;
                    // SDL's stick y grows downwards.
                    input_.setButton(x ? dusk::FocusNavigator::kLeft : dusk::FocusNavigator::kUp,
                                     v < -0.6f, InputSource::Gamepad);
                    input_.setButton(x ? dusk::FocusNavigator::kRight : dusk::FocusNavigator::kDown,
                                     v > 0.6f, InputSource::Gamepad);
                }
            }
            return true;
        }
        default:
            return false;
    }
}

// Only remembers the two; nothing is read or written until a rebind.
void DeviceInput::setBindingsFile(std::filesystem::path file, Bindings defaults) {
    bindingsFile_ = std::move(file);
    defaults_ = std::move(defaults);
}

namespace {
Bindings::Device bindingsDevice(BindingEditor::Device d) {
    return d == BindingEditor::Device::Keyboard ? Bindings::Device::Keyboard
                                                : Bindings::Device::Gamepad;
}
}  // namespace

// The "mouse " prefix makes a text for showing: the bindings themselves know the control as
// "Left", not "mouse Left".
std::string DeviceInput::controlFor(BindingEditor::Device device, std::string_view button) const {
    std::string control = bindings_.controlFor(bindingsDevice(device), button);
    // Fire and aim live on the mouse by default: say so where no key holds them.
    if (control.empty() && device == BindingEditor::Device::Keyboard) {
        control = bindings_.controlFor(Bindings::Device::Mouse, button);
        if (!control.empty()) control = "mouse " + control;
    }
    return control;
}

// Returns at once. `done` is called later from handle, with the control's name or with "" when the
// player gives up.
void DeviceInput::capture(BindingEditor::Device device, std::function<void(std::string)> done) {
    // A capture already waiting gives up first, so its caller hears of it.
    if (capturing_) finishCapture("");
    capturing_ = device;
    captureDone_ = std::move(done);
}

void DeviceInput::finishCapture(std::string control) {
    // The state is cleared before the call because `done` may start another capture, which a later
    // reset would wipe out.
    auto done = std::move(captureDone_);
    capturing_.reset();
    captureDone_ = nullptr;
    if (done) done(std::move(control));
}

// The new binding holds in memory even when false comes back; false means only that the file could
// not be written.
bool DeviceInput::rebind(BindingEditor::Device device, std::string_view button,
                         std::string_view control) {
    const Bindings::Device d = bindingsDevice(device);
    // The button leaves its old controls, so one key does one thing and the old key is free.
    for (std::string old; !(old = bindings_.controlFor(d, button)).empty();)
        bindings_.set(d, old, std::nullopt);
    // A sign of 0 makes this a button binding, so a key that fed an axis stops doing so once it is
    // chosen here.
    bindings_.set(d, control, Binding{std::string(button), 0.0f});
    // A key held now would have its release looked up under the new binding, leaving the old
    // button pressed, so the whole source lets go.
    input_.releaseSource(device == BindingEditor::Device::Keyboard ? InputSource::Keyboard
                                                                   : InputSource::Gamepad);
    // With no file set, the change lasts only as long as this object, and that counts as success.
    if (bindingsFile_.empty()) return true;
    if (auto error = writeFileAtomic(bindingsFile_, bindings_.overridesJson(defaults_))) {
        Log::error("Bindings not saved: " + *error);
        return false;
    }
    Log::info("Bindings: " + std::string(control) + " now " + std::string(button) + ", saved to " +
              bindingsFile_.string());
    return true;
}

void DeviceInput::beginFrame() {
    // The mouse's whole motion, not clamped like an axis: a fast flick turns the view as far
    // as the hand moved.
    input_.addLookMotion({mouseX_, mouseY_});
    // Cleared once handed over, or the same motion would turn the view again next frame.
    mouseX_ = mouseY_ = 0.0f;
}

void DeviceInput::releaseAll() {
    // If W were held when the focus went, its part would stay and a later S would give 0 instead
    // of -1.
    for (auto& [key, parts] : axisParts_) parts.clear();
    for (auto s : {InputSource::Keyboard, InputSource::Mouse, InputSource::Gamepad})
        input_.releaseSource(s);
    // Motion gathered but not yet handed over is dropped, so the view does not jump on the next
    // frame.
    mouseX_ = mouseY_ = 0.0f;
    // The releases of what is pressed now will not come: the controls let go too.
    pointer_.cancelAll();
}

}  // namespace dusk
