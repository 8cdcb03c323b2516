/*
 * Turns the text form of an autoplay goal into a Goal and back, with the number checked against
 * the limits of its mode and every refusal worded for the command line.
 */
#include "app/autoplay/goal.h"

#include <algorithm>
#include <charconv>

namespace duskline::autoplay {

std::string Goal::text() const {
    return std::string(story() ? "story:" : "battle:") + std::to_string(number);
}

std::optional<Goal> parseGoal(std::string_view text, std::string* error) {
    auto fail = [&](std::string why) -> std::optional<Goal> {
        if (error) *error = std::move(why);
        return std::nullopt;
    };
    // The first colon splits the text, so "story:3:1" has "3:1" as its number and fails the check
    // below.
    const auto colon = text.find(':');
    if (colon == std::string_view::npos)
        return fail("autoplay goal '" + std::string(text) +
                    "' is not story:N (N = 1 to 5) or battle:K (K = 10, 20 or 40)");
    const std::string_view mode = text.substr(0, colon), num = text.substr(colon + 1);
    int n = 0;
    auto [end, ec] = std::from_chars(num.data(), num.data() + num.size(), n);
    // from_chars stops at the first character it can't use, so the end must be reached too: "20x"
    // reads 20 but is refused, as are "", "+3" and a number too big for int.
    const bool isNumber = !num.empty() && ec == std::errc() && end == num.data() + num.size();
    Goal g;
    if (mode == "story") {
        if (!isNumber || n < 1 || n > kStoryLevels)
            return fail("story level '" + std::string(num) + "' is not one of 1 to 5");
        g.mode = Goal::Mode::Story;
    } else if (mode == "battle") {
        if (!isNumber || std::find(std::begin(kBattleSizes), std::end(kBattleSizes), n) ==
                             std::end(kBattleSizes))
            return fail("battle size '" + std::string(num) + "' is not one of 10, 20 or 40");
        g.mode = Goal::Mode::Battle;
    } else {
        return fail("autoplay mode '" + std::string(mode) + "' is not story or battle");
    }
    g.number = n;
    return g;
}

}  // namespace duskline::autoplay
