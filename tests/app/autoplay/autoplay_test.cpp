// The autoplayer against a small stand-in game built in code: four screens whose buttons it
// must find by their text, and an arena with a body that answers the same controls the
// game's player does (with its own, unannounced look speed and direction), a hunger bar that
// runs down and food that fills it, an objective marker that stands beside its area rather
// than in it, and soldiers. What the autoplayer presses is recorded, and the recording replayed
// into a fresh copy must give the same run.
#include <gtest/gtest.h>

#include <cmath>
#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>
#include <map>
#include <sstream>

#include "app/autoplay/autoplayer.h"
#include "app/autoplay/goal.h"
#include "engine/core/files.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/input/input.h"
#include "engine/input/input_script.h"
#include "engine/physics/physics.h"
#include "engine/render/render_components.h"
#include "engine/ui/button.h"
#include "engine/ui/graphic.h"
#include "tests/support/runtime_fixture.h"
#include "tests/support/ui_fixture.h"

namespace {

using namespace duskline::autoplay;
using dusk::GameObject;

// Declared ahead because the body and the game refer to each other: MiniBody keeps a pointer to
// the game, and the game creates the body in arena(). MiniBody::update therefore has to be defined
// after both types are complete.
struct MiniGame;

// The player: turns by the look axes (`lookGain` degrees per frame per unit, any sign),
// walks by the stick, and shoots along the view while "Fire1" is held.
class MiniBody : public dusk::Behaviour {
    DUSK_BEHAVIOUR(MiniBody)
  public:
    // Not owned. arena() sets it right after adding the component, and update() uses it without a
    // null check, so a body made anywhere else must set it before its first frame.
    MiniGame* game = nullptr;
    float lookGain = 1.0f;
    // Degrees. Yaw adds up without wrapping, while update() keeps pitch within -80 to 80.
    float yaw = 0.0f, pitch = 0.0f;
    void update() override;
};

// Holds the state that outlives a screen, and builds each screen as a fresh scene. The button
// callbacks capture `this`, so the object must stay at one address for as long as a scene it built
// can be clicked.
struct MiniGame {
    dusk::Runtime& rt;
    dusk::Input& input;
    int open = 1;  // highest open story level
    long coins = 150;
    // Negative on purpose for the test's sake: one unit of "Mouse X" turns the body by -3.5
    // degrees, so a player that assumed a positive look direction would turn away from its target.
    float lookGain = -3.5f;
    int kills = 0, enemiesLeft = 0, level = 0;
    bool markerReached = false;
    int meals = 0;

    GameObject* text(dusk::Scene& s, GameObject* parent, const std::string& name,
                     const std::string& shown) {
        GameObject* o = s.createObject(name, parent);
        o->addComponent<dusk::Text>()->text = shown;
        return o;
    }
    // The label is a child object, apart from the button's own name, so a button can be told by
    // what it shows. With `usable` false the button is still there and readable but not
    // interactable, which is how a locked level appears.
    GameObject* button(dusk::Scene& s, GameObject* parent, const std::string& name,
                       const std::string& label, std::function<void()> onClick,
                       bool usable = true) {
        GameObject* o = s.createObject(name, parent);
        auto* b = o->addComponent<dusk::Button>();
        b->interactable = usable;
        b->clickListeners.add(std::move(onClick));
        text(s, o, "Label", label);
        return o;
    }

    void splash() {
        dusk::Scene& s = rt.createEmptyScene("SplashScreen");
        GameObject* canvas = s.createObject("Canvas");
        GameObject* policy = s.createObject("Policy", canvas);
        text(s, policy, "Text", "Please read our privacy policy");
        // A button that does nothing, placed before the one that leads on: taking the first button
        // found would never leave this screen.
        button(s, policy, "PolicyLink", "Privacy policy", [] {});
        button(s, policy, "AcceptBtn", "Accept", [this] { menu(); });
    }
    void menu() {
        dusk::Scene& s = rt.createEmptyScene("MainMenu");
        GameObject* canvas = s.createObject("Canvas");
        GameObject* c = s.createObject("Coins", canvas);
        text(s, c, "Amount", std::to_string(coins));
        // A wrong turn with a cost: pressing it locks every level above 1 again and stays on this
        // screen.
        button(s, canvas, "Reset", "Reset progress", [this] { open = 1; });
        button(s, canvas, "Pvp", "Team battle", [this] { levels(); });
        button(s, canvas, "Story", "Story missions", [this] { levels(); });
    }
    // Rebuilt on each visit, so the locks follow the current `open`. With `open` at 1 only level 1
    // can be pressed, and with 0 none can.
    void levels() {
        dusk::Scene& s = rt.createEmptyScene("LevelSelection");
        GameObject* panel = s.createObject("Canvas");
        for (int n = 1; n <= 5; ++n)
            button(
                s, panel, "LevelBtn" + std::to_string(n), "Level " + std::to_string(n),
                [this, n] { armory(n); }, n <= open);
        button(s, panel, "Back", "Back", [this] { menu(); });
    }
    void armory(int n) {
        dusk::Scene& s = rt.createEmptyScene("PlayerSelection");
        GameObject* canvas = s.createObject("Canvas");
        // Another button that leads nowhere; only "Play" starts the arena.
        button(s, canvas, "BuyGun", "Buy 500", [] {});
        button(s, canvas, "PlayBtn", "Play", [this, n] { arena(n); });
    }
    void arena(int n) {
        level = n;
        // The counters of a level start over here because the game object lives on between levels.
        // enemiesLeft needs no reset, since spawnEnemies() sets it before a shot can count.
        kills = 0;
        markerReached = false;
        dusk::Scene& s = rt.createEmptyScene("NightSurvival");
        GameObject* ground = s.createObject("Ground");
        ground->addComponent<dusk::BoxCollider>()->setSize({200.0f, 1.0f, 200.0f});
        // The box is 1 high and centred at -0.5, which puts its top at height 0, where the body,
        // the food and the marker stand.
        ground->localPosition = {0.0f, -0.5f, 0.0f};
        // A wall between the start and the marker, to walk round.
        GameObject* wall = s.createObject("Wall");
        wall->addComponent<dusk::BoxCollider>()->setSize({8.0f, 3.0f, 0.5f});
        // Spans x 0.5 to 8.5 at z 9. The straight line from the start at the origin to the marker
        // at (8, 16) crosses z 9 at x 4.5, the middle of the wall, so walking straight ahead can
        // not work.
        wall->localPosition = {4.5f, 1.5f, 9.0f};

        GameObject* player = s.createObject("Player");
        player->tag = "Player";
        auto* body = player->addComponent<MiniBody>();
        body->game = this;
        body->lookGain = lookGain;
        GameObject* head = s.createObject("Head", player);
        head->tag = "MainCamera";
        head->localPosition = {0.0f, 1.7f, 0.0f};

        GameObject* food = s.createObject("Food");
        food->tag = "Food";
        food->localPosition = {-6.0f, 0.0f, 4.0f};

        GameObject* marker = s.createObject("Marker1");
        marker->localPosition = {8.0f, 0.0f, 16.0f};
        // The minimap component sits on a child, so the marker has to be recognised through its
        // "Beacon" and not by a component of its own.
        s.createObject("Beacon", marker)->addComponent<dusk::MinimapMarker>();

        GameObject* canvas = s.createObject("Canvas");
        GameObject* hunger = s.createObject("HungerBar", canvas);
        auto* bar = s.createObject("Bar", hunger)->addComponent<dusk::Image>();
        bar->fillEnabled = true;
        // At 0.05 a second the bar would run from 0.7 to empty in 14 seconds.
        bar->setFillAmount(0.7f);
        GameObject* statement = s.createObject("MissionStatement", canvas);
        text(s, statement, "Statement", "Reach the beacon, then clear the yard.");
        // Hiding the statement is what starts the level: MiniBody::update returns early while it
        // is active, so neither movement nor hunger runs before this is pressed.
        button(s, statement, "Confirm", "OK", [statement] { statement->setActive(false); });
        button(s, canvas, "Pause", "Pause", [] {});
        // Built with the level but hidden at the end of this method. shot() finds it and its
        // "Content/Kills/Value" text by path, so these names must stay in step with the lookups
        // there.
        GameObject* won = s.createObject("LevelComplete", canvas);
        GameObject* content = s.createObject("Content", won);
        GameObject* k = s.createObject("Kills", content);
        text(s, k, "Value", "0");
        text(s, k, "Label", "Kills");
        button(s, content, "Menu", "Menu", [this] {
            // Only a win on the highest open level opens the next one; winning an earlier level
            // again just pays. Two kills pay 100 + 2 * 10 = 120 coins.
            if (level == open) ++open;
            coins += 100 + kills * 10;
            menu();
        });
        won->setActive(false);
    }
    void spawnEnemies() {
        dusk::Scene& s = *rt.activeScene();
        const glm::vec3 at[] = {{20.0f, 0.0f, 20.0f}, {0.0f, 0.0f, 30.0f}};
        for (const glm::vec3& p : at) {
            GameObject* e = s.createObject("Soldier");
            e->tag = "Enemy1";
            e->localPosition = p;
            GameObject* hitBox = s.createObject("Body", e);
            hitBox->localPosition = {0.0f, 1.0f, 0.0f};
            // The collider is on a child, not on the tagged soldier, so a ray reports "Body" and
            // the shooting code has to look at its parent. The box reaches from height 0.1 to 1.9,
            // so a level shot from the head at 1.7 hits it.
            hitBox->addComponent<dusk::BoxCollider>()->setSize({0.6f, 1.8f, 0.6f});
        }
        // Must equal the number of positions above: shot() counts it down, and the level is won
        // exactly when it reaches 0.
        enemiesLeft = 2;
    }
    void shot(GameObject* soldier) {
        rt.destroy(soldier);
        ++kills;
        if (--enemiesLeft == 0) {
            // The kill count is written before the panel is shown, so the panel never appears with
            // the old "0". The player is switched off last, which ends the level.
            GameObject* won = rt.activeScene()->findPath("Canvas/LevelComplete");
            won->find("Content/Kills/Value")->getComponent<dusk::Text>()->text =
                std::to_string(kills);
            won->setActive(true);
            rt.findWithTag("Player")->setActive(false);
        }
    }
};

void MiniBody::update() {
    auto& rt = dusk::Runtime::current();
    if (rt.findWithTag("Player") != gameObject()) return;
    if (rt.activeScene()->findPath("Canvas/MissionStatement")->activeSelf()) return;
    const float dt = rt.time().deltaTime;
    yaw += game->input.axis("Mouse X") * lookGain;
    // Vertical look runs at half the horizontal gain, 1.75 degrees per unit at a gain of 3.5.
    pitch = std::clamp(pitch + game->input.axis("Mouse Y") * lookGain * 0.5f, -80.0f, 80.0f);
    object().localRotation = glm::angleAxis(glm::radians(yaw), glm::vec3(0, 1, 0));
    object().find("Head")->localRotation = glm::angleAxis(glm::radians(-pitch), glm::vec3(1, 0, 0));
    // Taken after the new yaw is applied, so the step below already follows this frame's turn.
    const glm::vec3 f = object().forward(), r = object().right();
    // The two axes are added without normalising, so full forward and full sideways together walk
    // at about 4.9 metres a second instead of 3.5.
    glm::vec3 step = (f * game->input.axis("Vertical") + r * game->input.axis("Horizontal")) *
                     (game->input.held("Fire2") ? 6.0f : 3.5f) * dt;
    // Walls stop the body.
    if (glm::length(step) > 0.0f) {
        const glm::vec3 dir = glm::normalize(step);
        // Cast from 1 metre up, clear of the ground, and 0.4 longer than the step so the body
        // stops short of a wall. A blocked step is dropped whole: the body does not slide along
        // the wall, and the player must steer round it.
        auto hit = dusk::Physics(context()).raycast(object().position() + glm::vec3(0, 1, 0), dir,
                                                    glm::length(step) + 0.4f);
        // A normal with y above 0.6 belongs to a surface within about 53 degrees of level, which
        // counts as floor and does not block.
        if (!hit || hit->normal.y > 0.6f) object().localPosition += step;
    }
    // Hungry by the second; food where it stands fills the bar up.
    auto* hunger = rt.activeScene()->findPath("Canvas/HungerBar/Bar")->getComponent<dusk::Image>();
    hunger->setFillAmount(hunger->fillAmount() - 0.05f * dt);
    if (GameObject* food = rt.findWithTag("Food");
        food && glm::distance(object().position(), food->position()) < 0.5f) {
        hunger->setFillAmount(1.0f);
        ++game->meals;
        rt.destroy(food);
    }
    // The objective's area lies two metres off its marker.
    if (!game->markerReached &&
        glm::distance(object().position(), glm::vec3(10.5f, 0.0f, 16.0f)) < 1.0f) {
        // Standing on the marker at (8, 0, 16) is 2.5 from the centre of the area and so outside
        // its radius of 1; the player has to look around the marker. The flag makes the soldiers
        // appear once only.
        game->markerReached = true;
        rt.activeScene()->findPath("Marker1")->setActive(false);
        game->spawnEnemies();
    }
    if (game->input.held("Fire1")) {
        GameObject* head = object().find("Head");
        // One ray per frame while the trigger is held, and one hit kills. The ray reports the
        // nearest collider, so the wall shields a soldier behind it; the parent check also passes
        // over the ground and the wall, which have no parent.
        if (auto hit = dusk::Physics(context()).raycast(head->position(), head->forward(), 100.0f))
            if (hit->object().parent() && hit->object().parent()->tag == "Enemy1")
                game->shot(hit->object().parent());
    }
}

struct Outcome {
    std::string summary;
    int exitCode = -1;
    std::vector<std::string> recorded;
    double seconds = 0.0;
    int meals = 0;  // in the last level played
};

class Autoplay : public ::testing::Test {
  protected:
    void SetUp() override {
        dusk::registerPhysicsComponents();
        // The tests search the log for results, so lines left by an earlier test could make a
        // check pass wrongly.
        dusk::Log::clearLines();
        data = dusk::test::makeTempDir("duskline-autoplay");
    }
    void TearDown() override { std::filesystem::remove_all(data); }

    // Plays (or, given a script, watches the replay of) one run of the stand-in game.
    Outcome play(const Goal& goal, int open, const std::string* script = nullptr) {
        dusk::RuntimeConfig config;
        config.dataDir = data;
        // A fixed seed here and a fixed frame step in the loop below are what let two runs be
        // compared for equality, down to their times.
        config.seed = 3;
        dusk::Runtime rt(config);
        dusk::Input input;
        rt.context().setInput(&input);
        MiniGame game{rt, input};
        game.open = open;
        // Shared by the live hands and the replay, so both press buttons in the same way. Gives
        // false when there is no scene, no such object or no button on it.
        auto click = [&rt](std::string_view path) {
            GameObject* o = rt.activeScene() ? rt.activeScene()->findPath(path) : nullptr;
            auto* b = o ? o->getComponent<dusk::Button>() : nullptr;
            return b && b->click();
        };
        Recording recording;
        std::optional<dusk::InputScript> replay;
        if (script) replay = dusk::InputScript::parse(*script, "recording");
        Autoplayer::Settings settings{goal, 600.0, script != nullptr};
        // A live run records what it presses. In a replay the recording is null and the last
        // setting is true, so the player only watches while the script supplies the input.
        Autoplayer player(rt, Hands(input, click, script ? nullptr : &recording), settings);
        dusk::test::feedInput(rt, input, [&] {
            // The script goes first, so that the player observes a frame whose input is already in
            // place.
            if (replay) replay->apply(rt.time().unscaledTime, input, click);
            player.frame();
        });
        game.splash();
        while (!player.finished() && rt.time().unscaledTime < 700.0) rt.frame(1.0f / 30.0f);
        Outcome r{player.summary(), player.exitCode(), recording.lines(), rt.time().unscaledTime,
                  game.meals};
        // Kept from live runs only, so a replay does not overwrite the recording it came from.
        if (!script) lastText = recording.text();
        return r;
    }

    std::filesystem::path data;
    std::string lastText;
};

TEST_F(Autoplay, GoalsAreTheFiveLevelsAndThreeBattleSizes) {
    struct Case {
        const char* text;
        bool ok;
    } cases[] = {{"story:1", true},   {"story:5", true},  {"battle:10", true},  {"battle:40", true},
                 {"story:0", false},  {"story:6", false}, {"battle:30", false}, {"story:", false},
                 {"story:2x", false}, {"duel:10", false}, {"story", false},     {"", false}};
    for (const auto& c : cases) {
        std::string why;
        auto g = parseGoal(c.text, &why);
        EXPECT_EQ(g.has_value(), c.ok) << c.text;
        if (g) {
            // An accepted goal must turn back into the very text it was read from; a refused one
            // must give a reason.
            EXPECT_EQ(g->text(), c.text);
        } else {
            EXPECT_FALSE(why.empty()) << c.text;
        }
    }
}

TEST_F(Autoplay, PlaysTheLevelsBeforeALockedOneThenItAndReplaysAlike) {
    const Outcome live = play({Goal::Mode::Story, 2}, 1);
    EXPECT_EQ(live.exitCode, 0) << live.summary;
    // Level 1 first, since level 2 is locked; 2 kills each, 100 + 20 coins each.
    EXPECT_EQ(live.summary,
              "Autoplay summary: level story:2, result won, time " +
                  live.summary.substr(live.summary.find("time ") + 5,
                                      live.summary.find(" s,") - live.summary.find("time ") - 5) +
                  " s, kills 2, coins 270 -> 390")
        << live.summary;
    // The summary speaks only of the goal level, so the win on level 1 has to be looked up in the
    // log.
    EXPECT_TRUE(dusk::Log::containsFragment(dusk::LogLevel::Info, "level story:1, result won"));
    ASSERT_FALSE(live.recorded.empty());

    // The recording, replayed with hands off, makes the same run; so does playing again.
    const std::string script = lastText;
    const Outcome replayed = play({Goal::Mode::Story, 2}, 1, &script);
    // Compares the whole summary, time included, so a replay that drifted by enough to change the
    // printed time would fail.
    EXPECT_EQ(replayed.summary, live.summary);
    EXPECT_EQ(replayed.exitCode, 0);
    EXPECT_EQ(play({Goal::Mode::Story, 2}, 1).summary, live.summary);
}

TEST_F(Autoplay, GivesUpWithTheButtonsItSawWhenThereIsNoWayOn) {
    // Every level locked: nothing on the level screen leads to level 3.
    const Outcome r = play({Goal::Mode::Story, 3}, 0);
    EXPECT_EQ(r.exitCode, 3);
    EXPECT_NE(r.summary.find("result gave up"), std::string::npos) << r.summary;
    EXPECT_NE(r.summary.find("LevelSelection"), std::string::npos) << r.summary;
    // The summary gives each button's path, its locked state and its visible text.
    EXPECT_NE(r.summary.find("Canvas/LevelBtn3(locked)[Level 3]"), std::string::npos) << r.summary;
}

// A lost battle is played again, as a player would, and the third loss in a run ends it: in a
// copy of the battle that the enemy has already won, three failure panels, then exit 1.
TEST_F(Autoplay, PlaysALostBattleAgainAndStopsAtTheThirdLoss) {
    const std::filesystem::path assets = dusk::test::assetsWithSceneEdit(
        data / "lost", "BoxP5", "\"type\": \"GameController\",", " \"EnemyKills\": 10,");
    const auto r = dusk::test::runCommand(std::string(DUSKLINE_BINARY) +
                                          " --headless --autoplay battle:10 --dt 0.05 --assets " +
                                          assets.string() + " --data-dir " + (data / "d").string());
    EXPECT_EQ(r.exitCode, 1) << r.output;
    std::size_t panels = 0;
    // Stepping one character past each match finds the next one, so every panel is counted once.
    for (std::size_t at = 0;
         (at = r.output.find("sees the failure panel of battle:10", at)) != std::string::npos; ++at)
        ++panels;
    EXPECT_EQ(panels, 3u) << r.output;
    EXPECT_NE(r.output.find("plays again after losing battle:10 (loss 2 of at most 3)"),
              std::string::npos)
        << r.output;
    EXPECT_NE(r.output.find("Autoplay summary: level battle:10, result lost"), std::string::npos)
        << r.output;
}

// In the real game a fight looks like a person's: from the first shot to the last the
// recorded sticks strafe both ways, and the body never stands with its sticks and view still
// for more than two seconds.
TEST_F(Autoplay, FightsInTheGameStrafeAndNeverStandStill) {
    const std::filesystem::path rec = data / "rec.txt";
    const auto r = dusk::test::runCommand(
        std::string(DUSKLINE_BINARY) +
        " --headless --autoplay battle:10 --seconds 40 --dt 0.05 --seed 5 --record " +
        rec.string() + " --data-dir " + (data / "d").string());
    // Forty seconds may end before the battle is decided, so any exit code but 2 will do; the
    // checks below judge the recording and not the result.
    ASSERT_NE(r.exitCode, 2) << r.output;
    struct Event {
        double time;
        std::string what, name;
        float value;
    };
    std::vector<Event> events;
    // A missing recording reads as empty text. Both shot times then stay at -1, their difference
    // is 0, and the test fails below with "no fight".
    std::istringstream in(dusk::readFile(rec).value_or(""));
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream words(line);
        Event e{};
        words >> e.time >> e.what;
        std::string rest;
        std::getline(words >> std::ws, rest);
        if (e.what == "axis") {
            // Axis names may contain a space, so the value is split off at the last one: "Mouse X
            // 0.5" gives "Mouse X" and 0.5.
            const auto space = rest.rfind(' ');
            e.name = rest.substr(0, space);
            e.value = std::stof(rest.substr(space + 1));
        } else {
            e.name = rest;
        }
        events.push_back(e);
    }
    double firstShot = -1.0, lastShot = -1.0;
    for (const auto& e : events)
        if (e.name == "Fire1") {
            if (firstShot < 0.0) firstShot = e.time;
            lastShot = e.time;
        }
    ASSERT_GT(lastShot - firstShot, 5.0) << "no fight in " << r.output;

    // Walked forward through the events: how long the trigger was down, how much of that
    // with the body stepping sideways (and to which sides), and the longest stand-still.
    std::map<std::string, float> held;
    bool firing = false, left = false, right = false;
    // Starting at the first shot keeps the time before the fight out of the sums.
    double last = firstShot, firingTime = 0.0, strafingTime = 0.0;
    double stillSince = -1.0, longestStill = 0.0;
    for (const auto& e : events) {
        // Adds the stretch since the previous event under the state that held during it, so it
        // must come before this event is applied. With a press at 10.0, "Horizontal" set to 0.5 at
        // 10.2 and a release at 11.0, firing lasts 1.0 second and strafing 0.8.
        if (e.time >= firstShot && e.time <= lastShot && firing) {
            const float side = held["Horizontal"];
            firingTime += e.time - last;
            if (std::fabs(side) >= 0.3f) strafingTime += e.time - last;
            left = left || side <= -0.3f;
            right = right || side >= 0.3f;
        }
        last = std::max(last, e.time);
        if (e.what == "axis") held[e.name] = e.value;
        if (e.name == "Fire1") firing = e.what == "press";
        // Comes after the updates above, because sticks set before the first shot still count as
        // held when the fight begins.
        if (e.time < firstShot || e.time > lastShot) continue;
        bool still = true;
        for (const char* axis : {"Horizontal", "Vertical", "Mouse X", "Mouse Y"})
            still = still && held[axis] == 0.0f;
        // A still stretch opens at the event that brings all four axes to 0 and closes at the
        // first one that moves any of them: still from 12.0 and moving at 13.5 gives 1.5 seconds.
        if (still && stillSince < 0.0) stillSince = e.time;
        if (!still && stillSince >= 0.0) {
            longestStill = std::max(longestStill, e.time - stillSince);
            stillSince = -1.0;
        }
    }
    // A stretch still open after the last event is closed at the last shot; otherwise a body that
    // froze until the end would go unnoticed.
    if (stillSince >= 0.0) longestStill = std::max(longestStill, lastShot - stillSince);
    EXPECT_GT(strafingTime, 0.5 * firingTime) << firingTime << " s of firing";
    EXPECT_TRUE(left && right);
    EXPECT_LE(longestStill, 2.0);
}

}  // namespace
