// The device side of input on SDL: keyboard, mouse, gamepads (SDL's game controller API)
// and touches feed the named axes and buttons through the bindings, the user interface's
// pointer, the raw touches and the back key (Escape, or the phone's back button).
#pragma once

#include <SDL.h>

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "engine/input/input.h"
#include "engine/input/input_script.h"
#include "engine/platform/bindings.h"
#include "engine/ui_draw/pointer.h"

namespace dusk {

// An input script's gamepad and finger events as the devices would send them: into SDL's
// queue, so they reach the game through DeviceInput like real ones (bindings, dead zones,
// the on-screen controls). `width`/`height`: the drawable's pixels. False for a control
// name SDL does not know.
bool pushGamepadEvent(std::string_view control, float value);
void pushFingerEvent(const ScriptEvent& event, int width, int height);

class DeviceInput final : public dusk::BindingEditor {
  public:
    DeviceInput(dusk::Input& input, dusk::UiPointer& pointer, Bindings bindings);
    ~DeviceInput();

    // One event; returns true when it was an input event. `width`/`height`: the drawable's
    // pixels, for touch and pointer positions (from the lower left).
    bool handle(const SDL_Event& e, int width, int height);
    // Start of a frame: the input's look motion gets the mouse motion since the last frame.
    void beginFrame();
    // While captured the mouse turns the view and does not point at the interface.
    void setMouseCaptured(bool captured) { captured_ = captured; }
    bool mouseCaptured() const { return captured_; }
    // Focus lost: every held key and button is let go, and so is every on-screen control.
    void releaseAll();

    float mouseSensitivity = 0.05f;  // look-axis units per pixel

    // Where rebinding writes (bindings.json) and the defaults the file is written against.
    void setBindingsFile(std::filesystem::path file, Bindings defaults);
    std::string controlFor(Device device, std::string_view button) const override;
    void capture(Device device, std::function<void(std::string control)> done) override;
    bool rebind(Device device, std::string_view button, std::string_view control) override;

  private:
    void feed(Bindings::Device device, const std::string& control, float value, bool buttonDown,
              dusk::InputSource source);
    void axisChanged(const std::string& axis, dusk::InputSource source);

    dusk::Input& input_;
    dusk::UiPointer& pointer_;
    Bindings bindings_;
    bool captured_ = false;
    float mouseX_ = 0.0f, mouseY_ = 0.0f;
    // Per source and axis, the contributions of each control (keys add up, W and S cancel).
    std::map<std::pair<dusk::InputSource, std::string>, std::map<std::string, float>> axisParts_;
    std::map<SDL_JoystickID, SDL_GameController*> pads_;
    void finishCapture(std::string control);

    std::filesystem::path bindingsFile_;
    Bindings defaults_;
    std::optional<Device> capturing_;
    std::function<void(std::string)> captureDone_;
};

}  // namespace dusk
