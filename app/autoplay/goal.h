// What an autoplay run is asked to do: play story level N (1 to 5) or win the team battle
// with kill target K (10, 20 or 40), written "story:N" and "battle:K" on the command line.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace duskline::autoplay {

struct Goal {
    enum class Mode { Story, Battle };
    Mode mode = Mode::Story;
    int number = 1;  // story level, or the battle's kill target

    bool story() const { return mode == Mode::Story; }
    std::string text() const;  // "story:3", "battle:20"
    bool operator==(const Goal&) const = default;
};

// nullopt with `error` set to one line when the text is not a goal the game has.
std::optional<Goal> parseGoal(std::string_view text, std::string* error = nullptr);

// The story levels and battle sizes, in the order a player opens them.
inline constexpr int kStoryLevels = 5;
inline constexpr int kBattleSizes[] = {10, 20, 40};

}  // namespace duskline::autoplay
