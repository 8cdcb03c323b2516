// Which device control feeds which named axis or button. The app starts from the game's
// controls (app/controls.h); a "bindings.json" in the data folder can change any of them:
//
//   { "keyboard": { "Space": "Jump", "Up": "+Vertical", "Q": "" },
//     "mouse":    { "Middle": "Melee" },
//     "gamepad":  { "a": "Jump", "lefty": "-Vertical", "righttrigger": "Fire1" } }
//
// Keys use SDL's key names ("W", "Left Shift", "Space"), mouse buttons "Left", "Right",
// "Middle", "X1", "X2", the gamepad SDL's button and axis names. "+Name" and "-Name" feed
// the axis Name (a key gives 1 or -1; a stick its position, "-" turning it round); other
// names are buttons (a trigger counts as held past half way); "" removes the binding.
// Keys are matched without regard to case.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dusk {

struct Binding {
    std::string name;   // axis or button name
    float sign = 0.0f;  // 0: a button; +1 or -1: an axis and its direction

    bool isAxis() const { return sign != 0.0f; }
    static std::optional<Binding> parse(std::string_view text);  // nullopt for ""
};

class Bindings {
  public:
    enum class Device { Keyboard, Mouse, Gamepad };

    const Binding* find(Device device, std::string_view control) const;
    void set(Device device, std::string_view control, std::optional<Binding> binding);

    // Applies the file's entries over these. A missing file is fine; a damaged one, or a
    // bad entry, is logged with the file and the entry, and the rest still applies.
    void loadOverrides(const std::filesystem::path& file);

    // The first control (in name order) that holds the button `name`, or "".
    std::string controlFor(Device device, std::string_view name) const;
    const std::map<std::string, Binding>& entries(Device device) const {
        return maps_[int(device)];
    }
    // The file that turns `defaults` into these: every entry, and "" for each default
    // control these no longer have.
    std::string overridesJson(const Bindings& defaults) const;

  private:
    static std::string key(std::string_view control);
    std::map<std::string, Binding> maps_[3];
};

}  // namespace dusk
