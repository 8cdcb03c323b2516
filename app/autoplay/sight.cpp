/*
 * Takes a fresh snapshot of the running game on each call to look and keeps nothing between calls.
 * The screen comes first: buttons, texts, bars and the ammunition counter are filled in even when
 * there is no player. Then the player's body gives the eye point and view angles, and those must
 * be set before the world is searched, since enemies, food and medic kits are measured and
 * ray-tested from that eye. The text helpers turn shown captions and values into numbers.
 */
#include "app/autoplay/sight.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <glm/geometric.hpp>

#include "engine/core/game_object.h"
#include "engine/core/runtime.h"
#include "engine/physics/physics.h"
#include "engine/render/render_components.h"
#include "engine/ui/button.h"
#include "engine/ui/graphic.h"

namespace duskline::autoplay {

namespace {

constexpr std::string_view kEnemyTags[] = {"Enemy1", "Enemy2", "Enemy3"};
// A hit on anything under one of these tags does not count as cover in the sight test, and a
// marker sitting on one is left out of the marker list.
constexpr std::string_view kSideTags[] = {"Enemy1", "Enemy2", "Enemy3", "Ally1",
                                          "Ally2",  "Ally3",  "Player", "Food"};

// Needs a non-null object; one without a parent is its own root.
const dusk::GameObject* rootOf(const dusk::GameObject* obj) {
    while (obj->parent()) obj = obj->parent();
    return obj;
}

// The object counts as within itself, and a null object is within nothing.
bool within(const dusk::GameObject* obj, const dusk::GameObject* root) {
    for (; obj; obj = obj->parent())
        if (obj == root) return true;
    return false;
}

// The soldier, player or food an object belongs to, if any.
const dusk::GameObject* sideOf(const dusk::GameObject* obj) {
    for (; obj; obj = obj->parent())
        for (auto tag : kSideTags)
            if (obj->tag == tag) return obj;
    return nullptr;
}

// The centre of the first solid collider of the object or inside it; its place without one.
glm::vec3 bodyCentre(const dusk::GameObject& obj) {
    // Triggers are zones rather than flesh, so aiming at one could miss the body.
    for (auto* c : obj.getComponentsInChildren<dusk::Collider>())
        if (!c->isTrigger() && c->inWorld()) return c->object().transformPoint(c->centre());
    return obj.position() + glm::vec3(0.0f, 1.2f, 0.0f);
}

float degrees(float radians) {
    return radians * 57.29578f;
}

}  // namespace

std::string lower(std::string_view s) {
    std::string out(s);
    // The cast matters: tolower is undefined for negative char values, which bytes outside ASCII
    // can be.
    for (char& c : out) c = char(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

std::optional<long> numberIn(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && !std::isdigit(static_cast<unsigned char>(text[i]))) ++i;
    if (i == text.size()) return std::nullopt;
    // Only a minus directly before the first digit counts: "-1,250" gives -1250, "- 5" gives 5.
    const bool negative = i > 0 && text[i - 1] == '-';
    long v = 0;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (std::isdigit(static_cast<unsigned char>(c))) {
            // Checked before the multiplication, so a very long number is cut off rather than left
            // to grow: "123456789012345" stops after twelve digits as 123456789012.
            if (v > 100000000000L) break;
            v = v * 10 + (c - '0');
        } else if (c != ',') {
            break;
        }
    }
    return negative ? -v : v;
}

std::string labelOf(const dusk::GameObject& obj) {
    if (auto* t = obj.getComponentInChildren<dusk::Text>()) return t->text;
    return {};
}

std::optional<long> labelledNumber(const dusk::GameObject& panel, std::string_view word,
                                   bool exact) {
    // A value is a text that is only a number ("12", "1,250").
    auto valueOf = [](const dusk::Text* t) -> std::optional<long> {
        // Text with any other character is refused, so "4 / 30" is no value; an empty text passes
        // this loop but has no digit for numberIn to find.
        for (char c : t->text)
            if (!std::isdigit(static_cast<unsigned char>(c)) && c != ',' && c != ' ' && c != '-')
                return std::nullopt;
        return numberIn(t->text);
    };
    const std::string w = lower(word);
    for (auto* caption : panel.getComponentsInChildren<dusk::Text>()) {
        const std::string said = lower(caption->text);
        // Both sides are in lower case. With exact set the whole text must match, so "Kills:" does
        // not answer to "kills".
        if (exact ? said != w : said.find(w) == std::string::npos) continue;
        if (!exact)
            if (auto n = numberIn(caption->text)) return n;  // "Kills: 4"
        // The value under the caption's own object, else beside it.
        const dusk::GameObject* own = caption->gameObject();
        // This search can return the caption itself, hence the check. A caption with no value
        // below or beside it does not end the search; the next matching one is tried.
        for (auto* value : own->getComponentsInChildren<dusk::Text>())
            if (value != caption)
                if (auto n = valueOf(value)) return n;
        if (const dusk::GameObject* group = own->parent())
            for (std::size_t i = 0; i < group->childCount(); ++i)
                if (const dusk::GameObject* sibling = group->child(i); sibling != own)
                    if (auto* value = sibling->getComponent<dusk::Text>())
                        if (auto n = valueOf(value)) return n;
    }
    return std::nullopt;
}

const SeenButton* Sight::button(std::string_view path) const {
    // The pointer returned points into this Sight's own list, so it must not outlive the Sight.
    for (const auto& b : buttons)
        if (b.path == path) return &b;
    return nullptr;
}

bool Sight::showsText(std::span<const std::string_view> words) const {
    for (const auto& t : texts) {
        const std::string l = lower(t);
        // Only the shown text is lowered, so the words must be passed in lower case to match.
        for (auto w : words)
            if (l.find(w) != std::string::npos) return true;
    }
    return false;
}

Sight look(const dusk::Runtime& rt, float viewRange) {
    Sight s;
    s.clock = rt.time().unscaledTime;
    s.paused = rt.time().timeScale <= 0.0f;
    const dusk::Scene* scene = rt.activeScene();
    // Without an active scene only the clock and the pause flag are filled in.
    if (!scene) return s;
    s.scene = scene->name();

    for (auto* b : rt.findObjectsOfType<dusk::Button>()) {
        const dusk::GameObject& obj = b->object();
        auto* g = obj.getComponent<dusk::Graphic>();
        if (g && g->opacity() < 0.05f) continue;  // faded out: not there for the eye
        // A click finds its button by path, in the active scene first, then among what
        // lives across scenes (an ad's overlay); one hidden behind a namesake is out of reach.
        const std::string path = obj.path();
        const dusk::GameObject* found = scene->findPath(path);
        if (!found && obj.scene()) found = obj.scene()->findPath(path);
        if (found != &obj) continue;
        s.buttons.push_back(
            {path, obj.name, labelOf(obj), b->isInteractable(), obj.scene() != scene});
    }
    for (auto* t : rt.findObjectsOfType<dusk::Text>())
        if (!t->text.empty() && t->opacity() >= 0.05f) s.texts.push_back(t->text);
    // A bar is a filled picture on an object named after what it shows, or inside one.
    for (auto* img : rt.findObjectsOfType<dusk::Image>()) {
        if (!img->fillEnabled) continue;
        const dusk::GameObject* o = img->gameObject();
        // The space keeps a word from matching across the end of one name and the start of the
        // other. If several bars match, the last one found wins.
        const std::string names =
            lower(o->name) + " " + (o->parent() ? lower(o->parent()->name) : std::string());
        if (names.find("hunger") != std::string::npos) s.hunger = img->fillAmount();
        if (names.find("health") != std::string::npos) s.health = img->fillAmount();
    }
    // The ammunition counter: the magazine's and the reserve's numbers.
    for (auto* t : rt.findObjectsOfType<dusk::Text>()) {
        const dusk::GameObject* o = t->gameObject();
        if (!o->parent() || lower(o->parent()->name).find("ammo") == std::string::npos) continue;
        const std::string name = lower(o->name);
        if (name.find("magazine") != std::string::npos || name.find("clip") != std::string::npos)
            s.magazine = numberIn(t->text);
        else if (name.find("reserve") != std::string::npos)
            s.reserve = numberIn(t->text);
    }

    const dusk::GameObject* body = rt.findWithTag("Player");
    // The world lists stay empty here, so hasBody has to be checked before the view fields mean
    // anything.
    if (!body) return s;
    s.hasBody = true;
    s.body = rootOf(body);
    s.feet = body->position();
    const dusk::GameObject* cam = rt.mainCamera();
    // A camera outside the player's own hierarchy does not show the player's view, so the eye is
    // then placed 1.6 above the feet.
    if (cam && within(cam, rootOf(body))) {
        s.eye = cam->position();
        s.forward = cam->forward();
    } else {
        s.eye = s.feet + glm::vec3(0.0f, 1.6f, 0.0f);
        s.forward = body->forward();
    }
    // Yaw is 0 along +z and 90 along +x, the same convention the pilot uses for its wanted yaw.
    s.yaw = degrees(std::atan2(s.forward.x, s.forward.z));
    // Rounding can push the y of a unit vector just past 1, where asin would give NaN.
    s.pitch = degrees(std::asin(std::clamp(s.forward.y, -1.0f, 1.0f)));

    const dusk::GameObject* me = rootOf(body);
    auto seen = [&](const dusk::GameObject& obj, glm::vec3 aim) {
        SeenThing t{&obj, obj.position(), aim, glm::distance(s.eye, aim), false};
        // Things out of range stay in the list with inSight false, so the nearest entry is not
        // necessarily a visible one.
        if (t.distance > viewRange) return t;
        // Avoids dividing by a distance near zero below.
        if (t.distance < 0.05f) {
            t.inSight = true;
            return t;
        }
        const glm::vec3 dir = (aim - s.eye) / t.distance;
        t.inSight = true;
        for (const auto& hit : dusk::Physics(rt.context()).raycastAll(s.eye, dir, t.distance)) {
            const dusk::GameObject* hitObj = &hit.object();
            // The ray starts inside the player's own body, so its parts are passed over; the first
            // other hit settles the matter, and no hit leaves the thing in sight.
            if (within(hitObj, me)) continue;
            t.inSight = within(hitObj, &obj) || sideOf(hitObj) != nullptr;
            break;
        }
        return t;
    };
    auto nearestFirst = [](std::vector<SeenThing>& v) {
        std::stable_sort(v.begin(), v.end(), [](const SeenThing& a, const SeenThing& b) {
            return a.distance < b.distance;
        });
    };
    for (auto tag : kEnemyTags)
        for (auto* e : rt.findAllWithTag(tag)) s.enemies.push_back(seen(*e, bodyCentre(*e)));
    for (auto* f : rt.findAllWithTag("Food")) s.food.push_back(seen(*f, f->position()));
    for (auto* m : rt.findAllWithTag("Medic")) s.medics.push_back(seen(*m, m->position()));
    for (auto* m : rt.findObjectsOfType<dusk::MinimapMarker>()) {
        if (!m->visible || sideOf(m->gameObject())) continue;
        const glm::vec3 p = m->object().position();
        // Markers get no ray test and count as in sight; their distance is from the feet, not the
        // eye.
        s.markers.push_back(SeenThing{m->gameObject(), p, p, glm::distance(s.feet, p), true});
    }
    nearestFirst(s.enemies);
    nearestFirst(s.food);
    nearestFirst(s.medics);
    nearestFirst(s.markers);
    return s;
}

}  // namespace duskline::autoplay
