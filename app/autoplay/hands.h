// The autoplayer's hands: everything it does goes through here, into the input layer as an
// input script would feed it (buttons and axes held by the script source, button clicks by
// object path through the runner's click), and each change is written down as a line of an
// input script so that the run can be replayed.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "engine/input/input.h"

namespace duskline::autoplay {

// The lines of an input script, one event each, with times in seconds of the run's clock.
class Recording {
  public:
    void add(double time, std::string_view event);
    const std::vector<std::string>& lines() const { return lines_; }
    std::string text() const;
    // Written whole, replacing the file; false with `error` set when it can not be written.
    bool write(const std::filesystem::path& file, std::string& error) const;

  private:
    std::vector<std::string> lines_;
};

class Hands {
  public:
    using Click = std::function<bool(std::string_view path)>;
    Hands(dusk::Input& input, Click click, Recording* recording)
        : input_(input), click_(std::move(click)), recording_(recording) {}

    // Called once per frame before anything else, with the run's clock (the one input
    // scripts are timed by); lets go of buttons tapped in the frame before.
    void beginFrame(double now);

    // Axis values are kept to steps of 1/256 so that a replayed script reads them back
    // exactly; only changes are fed and written.
    void axis(std::string_view name, float value);
    void hold(std::string_view name, bool down);
    // Held for this frame only.
    void tap(std::string_view name);
    // The button at that object path, as a click of the pointer; false when there is none
    // that can be used.
    bool click(std::string_view path);
    // Lets go of every button and zeroes every axis.
    void releaseAll();

    // Hands that are not live keep track of what they would hold but touch nothing.
    void setLive(bool live) { live_ = live; }

    bool held(std::string_view name) const;
    float axisValue(std::string_view name) const;
    static float quantise(float value);

  private:
    void note(const std::string& event);

    dusk::Input& input_;
    Click click_;
    Recording* recording_;
    bool live_ = true;
    double now_ = 0.0;
    std::map<std::string, float, std::less<>> axes_;
    std::map<std::string, bool, std::less<>> buttons_;
    std::vector<std::string> tapped_;
};

}  // namespace duskline::autoplay
