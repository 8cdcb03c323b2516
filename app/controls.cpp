// The game's default controls.
#include "app/controls.h"

#include <utility>

namespace duskline {

// Builds a fresh table of controls by sending pairs of control and action through one small
// helper, which parses the action text and stores the result under the given device. The desktop
// run calls it twice: one table takes the player's bindings file on top, the other goes unchanged
// to the device layer along with that file's path. A change here therefore reaches both.
dusk::Bindings defaultControls() {
    dusk::Bindings b;
    auto bind = [&](dusk::Bindings::Device d, const char* control, const char* what) {
        b.set(d, control, dusk::Binding::parse(what));
    };
    using D = dusk::Bindings::Device;
    // Opposite keys share one axis name and differ in sign, as W with "+Vertical" and S with
    // "-Vertical" do. A new key for an existing action needs just another pair.
    for (auto [k, v] : {std::pair{"W", "+Vertical"},
                        {"S", "-Vertical"},
                        {"Up", "+Vertical"},
                        {"Down", "-Vertical"},
                        {"D", "+Horizontal"},
                        {"A", "-Horizontal"},
                        {"Right", "+Horizontal"},
                        {"Left", "-Horizontal"},
                        {"Left Shift", "Fire2"},
                        {"Right Shift", "Fire2"},
                        {"C", "Crouch"},
                        {"Space", "Jump"},
                        {"R", "Reload"},
                        {"G", "ThrowGrenade"},
                        {"V", "Melee"},
                        {"Q", "SwitchWeapon"}})
        bind(D::Keyboard, k, v);
    // The device is part of the address, so the mouse's "Left" and the arrow key "Left" are
    // separate entries.
    bind(D::Mouse, "Left", "Fire1");
    bind(D::Mouse, "Right", "Aim");
    // Gamepad: SDL's names. Sticks read down as positive, hence the turned-round Y axes. The
    // right stick sets a turning speed ("Look X", "Look Y"), not a distance per frame.
    for (auto [k, v] : {std::pair{"leftx", "+Horizontal"},
                        {"lefty", "-Vertical"},
                        {"rightx", "+Look X"},
                        {"righty", "-Look Y"},
                        {"righttrigger", "Fire1"},
                        {"lefttrigger", "Aim"},
                        {"leftshoulder", "Fire2"},
                        {"rightshoulder", "Melee"},
                        {"a", "Jump"},
                        {"b", "Crouch"},
                        {"x", "Reload"},
                        {"y", "ThrowGrenade"},
                        {"dpup", "SwitchWeapon"}})
        bind(D::Gamepad, k, v);
    return b;
}

}  // namespace duskline
