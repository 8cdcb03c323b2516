#include "app/autoplay/autoplayer.h"

#include <algorithm>
#include <cstdio>
#include <glm/geometric.hpp>
#include <span>

#include "app/autoplay/route.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/ui/graphic.h"

namespace duskline::autoplay {

namespace {

using Words = std::span<const std::string_view>;

// The screens around play; every other scene is played.
constexpr std::string_view kScreens[] = {"SplashScreen", "MainMenu", "LevelSelection",
                                         "PlayerSelection"};

// What buttons say, in the words a person reads them by.
constexpr std::string_view kAccept[] = {"accept", "agree"};
constexpr std::string_view kDismiss[] = {"close", "skip", "no thanks", "dismiss", "x"};
constexpr std::string_view kStoryMode[] = {"story", "mission", "campaign"};
constexpr std::string_view kBattleMode[] = {"team battle", "battle", "pvp", "team", "multiplayer"};
constexpr std::string_view kStart[] = {"play", "start", "fight", "deploy", "go"};
constexpr std::string_view kConfirm[] = {"ok",     "okay",   "confirm", "continue",
                                         "got it", "resume", "stay"};
constexpr std::string_view kToMenu[] = {"main menu", "menu", "home"};
constexpr std::string_view kNever[] = {"back",    "exit",  "quit",  "leave", "retry",
                                       "restart", "pause", "help",  "reset", "buy",
                                       "rate",    "more",  "policy"};
// What result panels say, and what they are called.
constexpr std::string_view kWonTexts[] = {"mission complete", "level complete",       "victory",
                                          "you win",          "mission accomplished", "you won"};
constexpr std::string_view kLostTexts[] = {"mission failed", "level failed", "defeat",
                                           "you lose",       "you lost",     "game over"};
constexpr std::string_view kKillCaptions[] = {"you", "your kills", "my kills", "kills", "kill"};
constexpr std::string_view kBackOrMenu[] = {"back", "menu"};
constexpr std::string_view kWonPanels[] = {"LevelComplete", "FinalComplete"};
constexpr std::string_view kLostPanels[] = {"LevelFailed"};

bool isScreen(std::string_view scene) {
    return std::find(std::begin(kScreens), std::end(kScreens), scene) != std::end(kScreens);
}

// Whole words of `text` (lower case) contain `word` (which may be several words).
bool saysWord(const std::string& text, std::string_view word) {
    for (std::size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) {
        auto edge = [&](std::size_t i) {
            return i >= text.size() || !std::isalnum(static_cast<unsigned char>(text[i]));
        };
        if ((at == 0 || edge(at - 1)) && edge(at + word.size())) return true;
    }
    return false;
}

// How well a button answers to the words: its shown text counts most, then its name.
int score(const SeenButton& b, Words words) {
    const std::string label = lower(b.label), name = lower(b.name);
    int best = 0;
    for (auto w : words) {
        if (label == w) best = std::max(best, 4);
        if (saysWord(label, w)) best = std::max(best, 3);
        if (name == w) best = std::max(best, 2);
        if (name.find(w) != std::string::npos && w.size() > 2) best = std::max(best, 1);
    }
    return best;
}

const SeenButton* pick(const Sight& s, Words words, Words unless = kNever) {
    const SeenButton* found = nullptr;
    int best = 0;
    for (const auto& b : s.buttons) {
        if (!b.usable) continue;
        const int sc = score(b, words);
        if (sc > best && score(b, unless) < sc) {
            best = sc;
            found = &b;
        }
    }
    return found;
}

std::string format1(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.1f", v);
    return buf;
}

std::string orUnknown(const std::optional<long>& v) {
    return v ? std::to_string(*v) : std::string("?");
}

std::string_view resultName(Result r) {
    switch (r) {
        case Result::Won:
            return "won";
        case Result::Lost:
            return "lost";
        case Result::GaveUp:
            return "gave up";
        case Result::Open:
            break;
    }
    return "unfinished";
}

}  // namespace

std::string Played::line() const {
    return "level " + goal.text() + ", result " + std::string(resultName(result)) + ", time " +
           format1(ended - started) + " s, kills " + orUnknown(kills) + ", coins " +
           orUnknown(coinsBefore) + " -> " + orUnknown(coinsAfter);
}

Autoplayer::Autoplayer(const dusk::Runtime& rt, Hands hands, Settings settings)
    : rt_(rt),
      hands_(std::move(hands)),
      settings_(settings),
      pilot_(rt.config().seed),
      current_(settings.goal) {
    // Watching, it makes every choice it would make playing, so that it follows the run
    // it recorded step for step; only its hands stay off the controls.
    hands_.setLive(!settings.handsOff);
}

int Autoplayer::exitCode() const {
    switch (final_) {
        case Result::Won:
            return 0;
        case Result::Lost:
            return 1;
        default:
            return 3;
    }
}

std::string Autoplayer::summary() const {
    for (auto it = played_.rbegin(); it != played_.rend(); ++it)
        if (it->goal == settings_.goal) return "Autoplay summary: " + it->line();
    Played none;
    none.goal = settings_.goal;
    none.result = final_ == Result::Open ? Result::GaveUp : final_;
    none.coinsBefore = none.coinsAfter = coins_;
    none.ended = rt_.time().unscaledTime;
    std::string line = "Autoplay summary: " + none.line();
    if (!gaveUpWhy_.empty()) line += " (" + gaveUpWhy_ + ")";
    return line;
}

void Autoplayer::stop(const std::string& why) {
    if (finished_) return;
    dusk::Log::warning("Autoplay gives up: " + why);
    gaveUpWhy_ = why;
    if (!played_.empty() && played_.back().result == Result::Open) {
        played_.back().result = Result::GaveUp;
        played_.back().ended = rt_.time().unscaledTime;
    }
    final_ = Result::GaveUp;
    finished_ = true;
    hands_.releaseAll();
}

bool Autoplayer::click(const Sight& s, const SeenButton* b) {
    if (!b || s.clock < nextClick_ || s.clock - sceneSince_ < 0.5) return false;
    // A person's pace: one press, then a look at what it did (a screen may take a second
    // to move on).
    nextClick_ = s.clock + 1.5;
    idleSince_ = -1.0;
    if (!settings_.handsOff)
        dusk::Log::info("Autoplay clicks " + b->path +
                        (b->label.empty() ? "" : " (" + b->label + ")"));
    hands_.click(b->path);
    return true;
}

void Autoplayer::frame() {
    if (finished_) return;
    hands_.beginFrame(rt_.time().unscaledTime);
    const Sight s = look(rt_);
    if (s.scene != scene_) {
        scene_ = s.scene;
        sceneSince_ = s.clock;
        idleSince_ = -1.0;
        hands_.releaseAll();
    }
    if (s.clock > settings_.timeLimit) {
        stop("time limit of " + format1(settings_.timeLimit) + " s reached on " + s.scene);
        return;
    }
    if (s.scene == "MainMenu")
        if (auto c = coinsShown()) coins_ = c;

    // An ad over the screen: a person closes it before anything else.
    for (const auto& b : s.buttons)
        if (b.overlay && b.usable && score(b, kDismiss) > 0) {
            click(s, &b);
            return;
        }

    switch (phase_) {
        case Phase::Menus:
            if (isScreen(s.scene)) {
                screens(s);
            } else if (!s.scene.empty()) {
                Played p;
                p.goal = current_;
                p.started = s.clock;
                p.coinsBefore = coins_;
                played_.push_back(p);
                phase_ = Phase::Playing;
                pilot_ = Pilot();
                destination_.reset();
                fullMagazine_ = 0;
                health_.reset();
                dusk::Log::info("Autoplay plays " + current_.text() + " in " + s.scene);
                play(s);
            }
            break;
        case Phase::Playing:
            if (isScreen(s.scene)) {
                stop("the level left for " + s.scene + " without a result panel");
                return;
            }
            play(s);
            break;
        case Phase::Result:
        case Phase::Back:
            back(s);
            break;
    }
}

// ------------------------------------------------------------------ screens

void Autoplayer::screens(const Sight& s) {
    if (idleSince_ < 0.0) idleSince_ = s.clock;
    const SeenButton* b = nullptr;
    if (s.scene == "SplashScreen")
        b = pick(s, kAccept);
    else if (s.scene == "MainMenu")
        b = pick(s, current_.story() ? Words(kStoryMode) : Words(kBattleMode));
    else if (s.scene == "LevelSelection")
        b = levelButton(s);
    else if (s.scene == "PlayerSelection")
        b = pick(s, kStart);
    if (!b) b = pick(s, kDismiss);  // an ad or notice in the way
    if (b) {
        click(s, b);
        return;
    }
    // The splash screen and loads move on by themselves; nothing to press for this long
    // means the way on is not there.
    if (s.clock - idleSince_ > 30.0) {
        std::string shown;
        for (const auto& sb : s.buttons)
            shown += " " + sb.path + (sb.usable ? "" : "(locked)") +
                     (sb.label.empty() ? "" : "[" + sb.label + "]");
        stop("nothing to press on " + s.scene + " for " + current_.text() +
             "; buttons shown:" + (shown.empty() ? " none" : shown));
    }
}

const SeenButton* Autoplayer::levelButton(const Sight& s) {
    // The number a button stands for: in its text ("Level 3", "20 kills"), else its name.
    auto numberOf = [](const SeenButton& b) -> std::optional<long> {
        if (auto n = numberIn(b.label)) return n;
        return numberIn(b.name);
    };
    const SeenButton* wanted = nullptr;
    const SeenButton* before = nullptr;  // the highest open one below the goal
    long beforeNumber = 0;
    for (const auto& b : s.buttons) {
        if (score(b, kNever) > 0) continue;
        auto n = numberOf(b);
        if (!n) continue;
        const bool battleSize = std::find(std::begin(kBattleSizes), std::end(kBattleSizes), *n) !=
                                std::end(kBattleSizes);
        if (!settings_.goal.story() && !battleSize) continue;
        if (settings_.goal.story() && (*n < 1 || *n > kStoryLevels)) continue;
        if (*n == settings_.goal.number && b.usable) wanted = &b;
        if (*n < settings_.goal.number && b.usable && *n > beforeNumber) {
            before = &b;
            beforeNumber = *n;
        }
    }
    if (wanted) {
        current_ = settings_.goal;
        return wanted;
    }
    if (before) {
        current_ = Goal{settings_.goal.mode, int(beforeNumber)};
        return before;
    }
    return nullptr;
}

// ------------------------------------------------------------------ play

std::optional<bool> Autoplayer::resultShown(const Sight& s) const {
    for (auto name : kWonPanels)
        if (rt_.find(name)) return true;
    for (auto name : kLostPanels)
        if (rt_.find(name)) return false;
    if (s.showsText(kWonTexts)) return true;
    if (s.showsText(kLostTexts)) return false;
    return std::nullopt;
}

bool Autoplayer::dialogs(const Sight& s) {
    // A statement to confirm, a pause menu, a question: answer it and play on.
    if (const SeenButton* b = pick(s, kConfirm)) return click(s, b) || true;
    if (s.paused)
        if (const SeenButton* b = pick(s, kDismiss)) return click(s, b) || true;
    return false;
}

void Autoplayer::planRoute(const Sight& s, const Errand& e) {
    if (destination_ && glm::distance(*destination_, e.to) < 2.0f && s.clock - plannedAt_ < 3.0 &&
        !pilot_.arrived())
        return;
    destination_ = e.to;
    plannedAt_ = s.clock;
    pilot_.follow(routeTo(rt_, s.feet, e.to), e.radius);
}

bool Autoplayer::searchRound(const Sight& s, const Errand& e) {
    // A marker shows where an objective is, not always where its area begins: a person who
    // stands at it and sees nothing happen walks round it in widening rings.
    if (e.marker != searchMarker_) {
        searchMarker_ = e.marker;
        atMarkerSince_ = -1.0;
        searching_ = false;
    }
    if (!e.marker) return false;
    if (searching_) {
        if (!pilot_.arrived()) return true;
        searching_ = false;  // round done and nothing: walk back to it and begin again
        atMarkerSince_ = -1.0;
        return false;
    }
    const glm::vec2 off(s.feet.x - e.to.x, s.feet.z - e.to.z);
    if (glm::length(off) > e.radius + 0.5f || !pilot_.arrived()) {
        atMarkerSince_ = -1.0;
        return false;
    }
    if (atMarkerSince_ < 0.0) atMarkerSince_ = s.clock;
    if (s.clock - atMarkerSince_ < 1.0) return false;
    std::vector<glm::vec3> rings;
    for (float r : {2.0f, 3.5f, 5.0f, 6.5f})
        for (int i = 0; i < 8; ++i) {
            const float a = float(i) * 0.785398f;
            rings.push_back(e.to + glm::vec3(r * std::cos(a), 0.0f, r * std::sin(a)));
        }
    pilot_.follow(std::move(rings), 0.8f);
    destination_.reset();
    searching_ = true;
    return true;
}

void Autoplayer::play(const Sight& s) {
    if (auto won = resultShown(s)) {
        result(s, *won);
        return;
    }
    if (settings_.trace && s.clock >= nextTrace_) {
        nextTrace_ = s.clock + 2.0;
        int inSight = 0;
        for (const auto& e : s.enemies) inSight += e.inSight;
        char buf[256];
        std::snprintf(buf, sizeof buf,
                      "Autoplay sees: body %s at (%.1f %.1f %.1f) yaw %.0f pitch %.0f, %zu "
                      "enemies (%d in sight), %zu markers, %zu food, hunger %.2f, health %.2f, "
                      "ammo %ld/%ld, path %zu, stuck %d",
                      s.hasBody ? "yes" : "no", s.feet.x, s.feet.y, s.feet.z, s.yaw, s.pitch,
                      s.enemies.size(), inSight, s.markers.size(), s.food.size(),
                      s.hunger.value_or(-1.0f), s.health.value_or(-1.0f), s.magazine.value_or(-1),
                      s.reserve.value_or(-1), pilot_.path().size(), pilot_.stuckCount());
        dusk::Log::info(buf);
    }
    if (dialogs(s) || s.paused || !s.hasBody) {
        pilot_.idle(hands_);
        return;
    }

    // The enemy to fight: the nearest one in sight.
    const SeenThing* enemy = nullptr;
    for (const auto& e : s.enemies)
        if (e.inSight && e.distance < 70.0f) {
            enemy = &e;
            break;
        }

    // Where to go: a medic kit when badly hurt, food when the hunger bar runs low (right
    // onto it, to pick it up), else the objective marker; in a battle toward the enemy side.
    // Hurt with nothing shooting from close by: patch up at the nearest medic kit first.
    std::optional<Errand> errand;
    const bool underFire = enemy && enemy->distance < 28.0f;
    if (s.health && *s.health < 0.4f && !s.medics.empty() && !underFire)
        errand = Errand{s.medics.front().position, 0.3f, nullptr};
    else if (s.hunger && *s.hunger < 0.5f && !s.food.empty())
        errand = Errand{s.food.front().position, 0.3f, nullptr};
    else if (!s.markers.empty())
        errand = Errand{s.markers.front().position, 1.2f, s.markers.front().object};
    else if (!s.enemies.empty() && (!current_.story() || (s.enemies.front().distance < 40.0f &&
                                                          (!s.health || *s.health > 0.5f))))
        // A battle; or a story level with nothing to do but hold out and a soldier near:
        // go and fight.
        errand = Errand{s.enemies.front().position, 2.0f, nullptr};

    // Stand and fight what is close; keep closing in on what is far, in a battle straight
    // at it.
    if (underFire)
        errand.reset();
    else if (enemy && !current_.story())
        errand = Errand{enemy->position, 2.0f, nullptr};
    if (!errand) {
        pilot_.follow({});
        destination_.reset();
        searchRound(s, Errand{});
    } else if (!searchRound(s, *errand)) {
        planRoute(s, *errand);
    }

    // Reload in a quiet moment, before the magazine runs dry in a fight.
    if (s.magazine) fullMagazine_ = std::max(fullMagazine_, *s.magazine);
    if (!enemy && s.magazine && s.reserve && *s.reserve > 0 && *s.magazine * 3 < fullMagazine_ &&
        s.clock - reloadedAt_ > 3.0) {
        hands_.tap(ControlNames::reload);
        reloadedAt_ = s.clock;
    }
    // Hurt with nobody in view: someone shoots from behind.
    if (s.health && health_ && *s.health < *health_ - 0.001f) hurtAt_ = s.clock;
    health_ = s.health;
    pilot_.drive(s, hands_, enemy, !enemy && s.clock - hurtAt_ < 2.5);
}

void Autoplayer::result(const Sight& s, bool won) {
    Played& p = played_.back();
    p.result = won ? Result::Won : Result::Lost;
    p.ended = s.clock;
    for (auto name : won ? Words(kWonPanels) : Words(kLostPanels))
        if (const dusk::GameObject* panel = rt_.find(name)) {
            // "You" beside its count first, then a caption with "kills" in it.
            for (bool exact : {true, false})
                for (auto w : kKillCaptions)
                    if (!p.kills) p.kills = labelledNumber(*panel, w, exact);
            if (p.kills) break;
        }
    dusk::Log::info("Autoplay sees the " + std::string(won ? "win" : "failure") + " panel of " +
                    p.goal.text() + " after " + format1(p.ended - p.started) + " s");
    hands_.releaseAll();
    phase_ = Phase::Result;
    resultSince_ = s.clock;
}

void Autoplayer::back(const Sight& s) {
    Played& p = played_.back();
    if (s.scene == "MainMenu" && phase_ == Phase::Back) {
        if (s.clock - sceneSince_ < 0.5) return;  // let the labels fill
        p.coinsAfter = coins_;
        dusk::Log::info("Autoplay: " + p.line());
        // A lost level or battle is played again, as a player would, until the run has lost
        // kTries times: one unlucky fight is no verdict on the game, three in a run are.
        if (p.result == Result::Lost && ++losses_ < kTries) {
            dusk::Log::info("Autoplay plays again after losing " + p.goal.text() + " (loss " +
                            std::to_string(losses_) + " of at most " + std::to_string(kTries) +
                            ")");
            phase_ = Phase::Menus;
            idleSince_ = -1.0;
            return;
        }
        if (p.result != Result::Won || p.goal == settings_.goal) {
            final_ = p.result;
            finished_ = true;
            return;
        }
        current_ = settings_.goal;
        phase_ = Phase::Menus;
        idleSince_ = -1.0;
        return;
    }
    if (isScreen(s.scene)) {
        phase_ = Phase::Back;
        // Left for another screen than the menu: find the way to the menu.
        if (s.scene != "MainMenu") {
            if (idleSince_ < 0.0) idleSince_ = s.clock;
            if (const SeenButton* b = pick(s, kBackOrMenu, Words())) click(s, b);
            if (s.clock - idleSince_ > 30.0) stop("no way back to the main menu from " + s.scene);
        }
        return;
    }
    // Still on the result panel: its menu button may come a few seconds after it.
    if (const SeenButton* b = pick(s, kToMenu, Words())) {
        if (click(s, b)) nextClick_ = s.clock + 5.0;  // the menu takes a moment to load
        return;
    }
    if (s.clock - resultSince_ > 30.0)
        stop("the result panel of " + p.goal.text() + " has no way to the main menu");
}

std::optional<long> Autoplayer::coinsShown() const {
    // The coin counter: a shown text on an object called after coins, or inside one.
    for (auto* t : rt_.findObjectsOfType<dusk::Text>()) {
        if (t->text.empty()) continue;
        for (const dusk::GameObject* o = t->gameObject(); o; o = o->parent())
            if (lower(o->name).find("coin") != std::string::npos) {
                if (auto n = numberIn(t->text)) return n;
                break;
            }
    }
    return std::nullopt;
}

}  // namespace duskline::autoplay
