// The autoplayer: plays the game from the splash screen to the result of one story level or
// team battle the way a person would. Each frame it looks at what is shown (sight.h) and
// acts only through the input layer (hands.h): menus by clicking the buttons it finds by
// their text, play with the sticks, the look axes and the fire button. When the level it
// was asked for is not open yet it first plays the ones before it, as a player must.
//
// Watching instead of playing (hands off) it follows a run made by someone else, such as the
// replay of its own recording, and reports the same summary.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/autoplay/goal.h"
#include "app/autoplay/hands.h"
#include "app/autoplay/pilot.h"
#include "app/autoplay/sight.h"

namespace dusk {
class Runtime;
}

namespace duskline::autoplay {

enum class Result { Open, Won, Lost, GaveUp };

// One level or battle played, as the summary line tells it.
struct Played {
    Goal goal;
    Result result = Result::Open;
    double started = 0.0, ended = 0.0;  // the run's clock
    std::optional<long> kills, coinsBefore, coinsAfter;
    std::string line() const;  // "story:2 won in 95.3 s, kills 4, coins 150 -> 520"
};

class Autoplayer {
  public:
    struct Settings {
        Goal goal;
        double timeLimit = 3600.0;  // seconds of the run's clock before it gives up
        bool handsOff = false;      // watch only
        bool trace = false;         // log what it sees every two seconds of play
    };
    Autoplayer(const dusk::Runtime& rt, Hands hands, Settings settings);

    // Once per frame, at the start of the frame, after the input layer's own start.
    void frame();
    bool finished() const { return finished_; }
    // 0: the level asked for was won; 1: a level was lost; 3: gave up (time limit, or
    // nowhere to go on a screen).
    int exitCode() const;
    // "Autoplay summary: level story:2, result won, time 95.3 s, kills 4, coins 150 -> 520"
    std::string summary() const;
    const std::vector<Played>& played() const { return played_; }
    // Ends the run as given up, saying why (the time limit, no way on).
    void stop(const std::string& why);

  private:
    enum class Phase { Menus, Playing, Result, Back };

    void screens(const Sight& s);
    void play(const Sight& s);
    bool dialogs(const Sight& s);
    void result(const Sight& s, bool won);
    void back(const Sight& s);
    bool click(const Sight& s, const SeenButton* b);
    std::optional<bool> resultShown(const Sight& s) const;
    std::optional<long> coinsShown() const;
    // Which level of the goal's mode to play next on the level-selection screen.
    const SeenButton* levelButton(const Sight& s);
    // Where the player is going and how near is near enough.
    struct Errand {
        glm::vec3 to{0.0f};
        float radius = 1.2f;
        const void* marker = nullptr;  // an objective marker: search round it once there
    };
    void planRoute(const Sight& s, const Errand& e);
    bool searchRound(const Sight& s, const Errand& e);

    const dusk::Runtime& rt_;
    Hands hands_;
    Settings settings_;
    Pilot pilot_;
    Phase phase_ = Phase::Menus;
    Goal current_;
    std::vector<Played> played_;
    std::optional<long> coins_;  // last seen on the main menu
    std::string scene_;
    double sceneSince_ = 0.0, nextClick_ = 0.0, idleSince_ = -1.0, resultSince_ = 0.0;
    std::optional<glm::vec3> destination_;
    const void* searchMarker_ = nullptr;  // the marker being searched round, and since when
    double atMarkerSince_ = -1.0;
    bool searching_ = false;
    long fullMagazine_ = 0;  // the most rounds seen in the gun
    double reloadedAt_ = -10.0, hurtAt_ = -10.0;
    std::optional<float> health_;
    double plannedAt_ = -1.0, nextTrace_ = 0.0;
    bool finished_ = false;
    static constexpr int kTries = 3;
    int losses_ = 0;  // lost levels and battles in this run
    Result final_ = Result::Open;
    std::string gaveUpWhy_;
};

}  // namespace duskline::autoplay
