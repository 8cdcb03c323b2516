// The skeletal animator's layers: timing, cross-fades, the upper-body blend, root motion and
// events.
#include "engine/animation/skeletal_animator.h"

#include <cmath>
#include <set>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/messages.h"
#include "engine/core/runtime.h"

namespace dusk {
namespace {

// Most loops of a clip one frame's events are looked for in: a huge step (a hitch, a
// paused debugger) fires each event a few times at most.
constexpr int kMaxEventCycles = 4;

// The climb starts at the object itself, so a bone that bears `name` counts as part of the group
// it heads. It ends before `top`, whose own name is not compared, and a null `o` gives false.
// bind() uses it to mark the slots that the upper-body layer may blend.
bool below(const GameObject* o, const GameObject& top, std::string_view name) {
    for (; o && o != &top; o = o->parent())
        if (o->name == name) return true;
    return false;
}

}  // namespace

// A linear search in which the first match wins, so of two states with the same name the later one
// can't be reached by name. validate() reports such duplicates.
int SkeletalAnimator::stateIndex(std::string_view name) const {
    for (std::size_t i = 0; i < states.size(); ++i)
        if (states[i].name == name) return int(i);
    return -1;
}

// Turns the bone names in the clips into slot numbers, so that advance() works on arrays and looks
// up no names. Slots are shared between states: if two clips move the same bone, both of their
// tracks point to one slot, and the pose arrays hold one rotation for it.
void SkeletalAnimator::bind() {
    Live& l = live_;
    l.bound = true;
    // States added after the first bind (by code) bind again; bones bound before keep the
    // rest rotation they had then, not the pose they show now.
    std::vector<Slot> before = std::move(l.slots);
    l.slots.clear();
    l.trackSlots.assign(states.size(), {});
    for (Layer* layer : {&l.base, &l.upper})
        if (layer->state >= int(states.size())) layer->state = -1;  // its state was taken out
    GameObject& self = object();
    // Every state's bones are found now, so a clip first played mid-battle neither searches
    // nor allocates.
    for (std::size_t s = 0; s < states.size(); ++s) {
        const AnimationClip* clip = states[s].clip.get();
        if (!clip) continue;
        // One entry is pushed for each track, -1 included when the bone isn't found, because
        // sample() pairs track k with entry k. Leaving out a missing bone would shift the tracks
        // after it onto the wrong bones.
        for (const BoneTrack& track : clip->tracks) {
            int slot = -1;
            for (std::size_t i = 0; i < l.slots.size() && slot < 0; ++i)
                if (l.slots[i].bone && l.slots[i].bone->name == track.bone) slot = int(i);
            if (slot < 0) {
                if (GameObject* bone = self.findDescendant(track.bone)) {
                    slot = int(l.slots.size());
                    glm::quat rest = bone->localRotation;
                    for (const Slot& old : before)
                        if (old.bone.get() == bone) rest = old.rest;
                    l.slots.push_back(
                        {Ref<GameObject>(bone), rest, below(bone, self, upperBodyBone)});
                }
            }
            l.trackSlots[s].push_back(slot);
        }
    }
    GameObject* root = self.findDescendant("Root");
    l.root = root;
    l.rootRest = root ? glm::vec3(root->localPosition) : glm::vec3(0.0f);
    const std::size_t n = l.slots.size();
    // These five arrays are indexed by slot and must have the same length: begin() copies a shown
    // pose over a frozen one without resizing, and advance() reads several of them with one index.
    for (auto* v : {&l.pose, &l.basePose, &l.upperPose, &l.baseFrozen, &l.upperFrozen}) {
        v->resize(n);
        for (std::size_t i = 0; i < n; ++i) (*v)[i] = l.slots[i].rest;
    }
    l.rootFrozen = l.rootRest;
}

// Switches a layer to `state` at time 0. With a fade, `shown` is copied into `frozen`, and
// advance() blends from there to the new state's pose. `holdRoot` is for the base layer, which
// alone places the root bone. `state` must be a valid index and the bones bound.
void SkeletalAnimator::begin(Layer& layer, std::vector<glm::quat>& frozen,
                             const std::vector<glm::quat>& shown, bool holdRoot, int state,
                             float fade) {
    // Asking again for the state that plays changes nothing, neither its time nor a fade under
    // way, so callers may repeat the request every frame.
    if (layer.state == state) return;
    const bool wasPlaying = layer.state >= 0;
    layer.state = state;
    layer.time = 0.0;
    fade = std::max(fade, 0.0f);
    // What the layer shows now is held and faded out, so a change in mid-fade never jumps.
    if (wasPlaying && fade > 0.0f) {
        std::copy(shown.begin(), shown.end(), frozen.begin());
        if (const GameObject* root = live_.root.get(); holdRoot && root)
            live_.rootFrozen = root->localPosition;
        layer.fade = layer.fadeLeft = fade;
    } else {
        layer.fade = layer.fadeLeft = 0.0f;
    }
}

// The common entry of play() and playUpper(). It binds on demand, so a state can be played from
// code before start() has run. Without a game object the index is returned unbound, and binding is
// left to a later call.
int SkeletalAnimator::boundState(std::string_view state) {
    const int i = stateIndex(state);
    if (i < 0) {
        Log::error("SkeletalAnimator " + (gameObject() ? gameObject()->path() : std::string("?")) +
                   ": no state \"" + std::string(state) + "\"");
        return -1;
    }
    if (needsBind() && gameObject()) bind();
    return i;
}

bool SkeletalAnimator::play(std::string_view state, float fade) {
    const int i = boundState(state);
    if (i < 0) return false;
    begin(live_.base, live_.baseFrozen, live_.basePose, true, i, fadeOf(fade));
    return true;
}

bool SkeletalAnimator::playUpper(std::string_view state, float fade) {
    const int i = boundState(state);
    if (i < 0) return false;
    Layer& u = live_.upper;
    // With the state cleared, begin() sees an idle layer: the clip restarts even if it is the one
    // that was last set, and no old pose is frozen. While the weight is still above 0, the same
    // state goes on from where it is.
    const float f = fadeOf(fade);
    // Fading in from nothing needs no held pose: the weight does it.
    if (u.weight <= 0.0f) u.state = -1;
    begin(u, live_.upperFrozen, live_.upperPose, false, i, f);
    u.weightTarget = 1.0f;
    u.weightFade = f;
    return true;
}

// This sets the goal and nothing more. advance() lowers the weight, goes on playing the state
// meanwhile and drops it once the weight reaches 0. With a fade of 0 that happens in the next
// advance().
void SkeletalAnimator::stopUpper(float fade) {
    Layer& u = live_.upper;
    u.weightTarget = 0.0f;
    u.weightFade = fadeOf(fade);
}

// Maps the Animator's state to one here, by state name first and by clip name if that fails, then
// picks the layer from the state's `upperBody` flag. The rate is written before the play call, so
// it takes effect even when the state is already playing.
bool SkeletalAnimator::enterState(std::string_view name, std::string_view clip, float rate) {
    if (name.empty()) return false;
    int i = stateIndex(name);
    for (std::size_t k = 0; i < 0 && !clip.empty() && k < states.size(); ++k)
        if (states[k].clip && states[k].clip.name() == clip) i = int(k);
    if (i < 0) return true;
    const std::string& s = states[std::size_t(i)].name;
    if (states[std::size_t(i)].upperBody) {
        live_.upper.rate = rate;
        live_.upperByMachine = true;
        return playUpper(s);
    }
    // The machine has left its upper-body state: that layer eases out. One that code
    // started stays.
    if (live_.upperByMachine) {
        live_.upperByMachine = false;
        stopUpper();
    }
    live_.base.rate = rate;
    return play(s);
}

std::string_view SkeletalAnimator::baseState() const {
    const int i = live_.base.state;
    return i >= 0 && i < int(states.size()) ? std::string_view(states[std::size_t(i)].name)
                                            : std::string_view();
}

// Right after playUpper() from an idle layer the weight is still 0, so this stays empty until
// advance() has raised it.
std::string_view SkeletalAnimator::upperState() const {
    const int i = live_.upper.state;
    return i >= 0 && i < int(states.size()) && live_.upper.weight > 0.0f
               ? std::string_view(states[std::size_t(i)].name)
               : std::string_view();
}

// The time isn't wrapped or clamped, so whole loops are counted: 5 seconds into a 2 second clip
// gives 2.5. A clip that doesn't loop goes past 1 once it has ended.
float SkeletalAnimator::baseNormalizedTime() const {
    const int i = live_.base.state;
    if (i < 0 || i >= int(states.size()) || !states[std::size_t(i)].clip) return 0.0f;
    return float(live_.base.time / double(states[std::size_t(i)].clip->length));
}

// Starts from the rest pose so that bones the clip doesn't move return to rest instead of keeping
// what another state left in `out`. The layer must have a state, and `out` must have one entry per
// slot.
void SkeletalAnimator::sample(const Layer& layer, std::vector<glm::quat>& out) const {
    const Live& l = live_;
    for (std::size_t i = 0; i < out.size(); ++i) out[i] = l.slots[i].rest;
    const AnimationClip* clip = states[std::size_t(layer.state)].clip.get();
    if (!clip) return;
    const float t = clip->clipTime(layer.time);
    const auto& map = l.trackSlots[std::size_t(layer.state)];
    for (std::size_t k = 0; k < clip->tracks.size() && k < map.size(); ++k)
        if (map[k] >= 0) out[std::size_t(map[k])] = clip->sample(clip->tracks[k], t);
}

// Fires the events between two unwrapped layer times. The start counts and the end doesn't, so
// consecutive frames share a boundary without firing its event twice. Time that stands still or
// runs backwards fires nothing.
void SkeletalAnimator::fireEvents(const Layer& layer, double from, double to) {
    const AnimationClip* clip = states[std::size_t(layer.state)].clip.get();
    if (!clip || clip->events.empty() || !(to > from)) return;
    const double len = clip->length;
    auto fire = [&](double a, double b) {  // clip seconds, [a, b)
        for (const ClipEvent& e : clip->events) {
            if (e.time < a || e.time >= b) continue;
            if (listener_) listener_(e.name);
            sendMessage(gameObject(), e.name);
        }
    };
    if (!clip->loop) {
        // The end is reached once: an event at the very end fires then, and never again.
        if (from >= len) return;
        // The window leaves out its end, so it is stretched a little past the clip for an event at
        // the very end. With a length of 2 and a step from 1.99 to 2.01 it is [1.99, 2.001), and
        // the next call starts at 2.01 and returns above. The margin also covers the 1e-4 that
        // readEvents() lets an event lie past the length.
        fire(from, to >= len ? len + 1e-3 : to);
        return;
    }
    // The step is cut at the loop boundaries and each piece moved into clip time. For a length of
    // 2, a step from 1.9 to 2.1 gives k = 0 with [1.9, 2) and k = 1 with [0, 0.1).
    const double first = std::floor(from / len), last = std::floor(to / len);
    for (double k = first; k <= last && k < first + kMaxEventCycles; ++k)
        fire(std::max(from, k * len) - k * len, std::min(to, (k + 1) * len) - k * len);
}

// Places the "Root" bone or, with root motion, moves the object by the clip's travel between the
// two layer times. `weight` is how far the base fade has come. The motion is cleared first, so a
// frame without travel reports zero.
void SkeletalAnimator::moveRoot(double from, double to, float weight) {
    Live& l = live_;
    l.lastMotion = glm::vec3(0.0f);
    GameObject* root = l.root.get();
    if (!root) return;
    // The parameter `to` is a position and hides the outer time of that name. Weight 0 gives the
    // place held when the fade began, weight 1 the target.
    auto fadeIn = [&](const glm::vec3& to) { return l.rootFrozen + (to - l.rootFrozen) * weight; };
    const AnimationClip* clip =
        l.base.state >= 0 ? states[std::size_t(l.base.state)].clip.get() : nullptr;
    if (!clip || clip->root.empty()) {
        root->localPosition = fadeIn(l.rootRest);
        return;
    }
    const glm::vec3 now = clip->sampleRoot(clip->clipTime(to));
    if (!rootMotion) {
        root->localPosition = fadeIn(now);
        return;
    }
    // The level movement since the last frame, across any wraps of a looping clip.
    glm::vec3 delta = now - clip->sampleRoot(clip->clipTime(from));
    if (clip->loop) {
        // Wrapping makes the sampled position jump back, so each loop crossed adds the clip's full
        // travel. If a 2 second clip moves evenly from z = 0 to 3, a step from 1.9 to 2.1 samples
        // 2.85 and 0.15: -2.7 plus 3 gives the true 0.3.
        const double len = clip->length;
        const double wraps = std::floor(to / len) - std::floor(from / len);
        delta += float(wraps) * (clip->sampleRoot(clip->length) - clip->sampleRoot(0.0f));
    } else if (from >= clip->length) {
        delta = glm::vec3(0.0f);
    }
    delta.y = 0.0f;
    GameObject& self = object();
    // Scale comes before rotation, which takes the travel from the object's own axes into its
    // parent's space. A step of 0.3 along z for an object scaled by 2 and turned 90 degrees about
    // y becomes 0.6 along x.
    l.lastMotion = glm::quat(self.localRotation) * (glm::vec3(self.localScale) * delta * weight);
    self.localPosition += l.lastMotion;
    // The level travel has gone into the object, so the bone keeps its rest x and z; otherwise the
    // figure would travel twice.
    root->localPosition = glm::vec3(l.rootRest.x, now.y, l.rootRest.z);
}

// Each layer steps its time, fires events and samples, then blends over its frozen pose. The
// layers are mixed last and written to the bones. Fades count down in plain `dt`, so the speed
// settings change the clips but not the length of a fade.
void SkeletalAnimator::advance(float dt) {
    Live& l = live_;
    if (needsBind()) bind();
    if (l.base.state < 0 && l.upper.state < 0) return;  // nothing plays: the bones are free
    dt = std::max(dt, 0.0f);
    const float overall = speed;

    // Base layer: time, events, its pose faded in over what it showed before.
    float baseIn = 1.0f;
    double baseFrom = 0.0, baseTo = 0.0;
    if (l.base.state >= 0) {
        Layer& b = l.base;
        baseFrom = b.time;
        b.time += double(dt * overall * b.rate * states[std::size_t(b.state)].speed);
        baseTo = b.time;
        fireEvents(b, baseFrom, baseTo);
        sample(b, l.basePose);
        if (b.fadeLeft > 0.0f) {
            b.fadeLeft = std::max(b.fadeLeft - dt, 0.0f);
            baseIn = 1.0f - b.fadeLeft / b.fade;
            for (std::size_t i = 0; i < l.basePose.size(); ++i)
                l.basePose[i] = blendRotation(l.baseFrozen[i], l.basePose[i], baseIn);
        }
    } else {
        // With the upper layer alone, the other bones get their rest pose. In the frame where that
        // layer ends this also puts its bones at rest, and after that the early return above
        // leaves them alone.
        for (std::size_t i = 0; i < l.basePose.size(); ++i) l.basePose[i] = l.slots[i].rest;
    }

    // Upper layer: its weight eases toward its target; at 0 it is off.
    Layer& u = l.upper;
    if (u.state >= 0) {
        if (u.weight != u.weightTarget) {
            // `weightFade` is the time for the full way from 0 to 1: at 0.2 seconds a frame of
            // 0.05 moves the weight by 0.25. A fade turned round at weight 0.5 therefore takes
            // half as long.
            const float step = u.weightFade > 0.0f ? dt / u.weightFade : 1.0f;
            u.weight = u.weight < u.weightTarget ? std::min(u.weight + step, u.weightTarget)
                                                 : std::max(u.weight - step, u.weightTarget);
        }
        const double from = u.time;
        u.time += double(dt * overall * u.rate * states[std::size_t(u.state)].speed);
        if (u.weight > 0.0f) fireEvents(u, from, u.time);
        sample(u, l.upperPose);
        if (u.fadeLeft > 0.0f) {
            u.fadeLeft = std::max(u.fadeLeft - dt, 0.0f);
            const float w = 1.0f - u.fadeLeft / u.fade;
            for (std::size_t i = 0; i < l.upperPose.size(); ++i)
                l.upperPose[i] = blendRotation(l.upperFrozen[i], l.upperPose[i], w);
        }
        // The target is checked too, since a layer that has just been started may still have
        // weight 0, for instance when `dt` is 0.
        if (u.weight <= 0.0f && u.weightTarget <= 0.0f) u.state = -1;
    }
    // The cap is applied here and not to the weight itself, so a layer capped at 0 still runs and
    // fires its events.
    const float upperW = u.state >= 0 ? u.weight * l.upperMax : 0.0f;

    for (std::size_t i = 0; i < l.slots.size(); ++i) {
        l.pose[i] = l.slots[i].upper && upperW > 0.0f
                        ? blendRotation(l.basePose[i], l.upperPose[i], upperW)
                        : l.basePose[i];
        if (GameObject* bone = l.slots[i].bone.get()) bone->localRotation = l.pose[i];
    }
    if (l.base.state >= 0) moveRoot(baseFrom, baseTo, baseIn);
}

void SkeletalAnimator::start() {
    if (needsBind()) bind();
    // A base state that code played before start() is kept. The default appears at once, as there
    // is nothing to fade from.
    if (!defaultState.empty() && live_.base.state < 0) play(defaultState, 0.0f);
}

void SkeletalAnimator::lateUpdate() {
    advance(context().time().deltaTime);
}

// Bone checks need the object's hierarchy and are left out when there is no game object. The
// checks on names and clips run either way.
void SkeletalAnimator::validate(std::vector<std::string>& problems) const {
    std::set<std::string, std::less<>> names;
    const GameObject* self = gameObject();
    bool anyUpper = false;
    for (std::size_t i = 0; i < states.size(); ++i) {
        const SkeletalState& s = states[i];
        const std::string where = "states[" + std::to_string(i) + "]";
        if (s.name.empty())
            problems.push_back(where + ".name: no name");
        else if (!names.insert(s.name).second)
            problems.push_back(where + ".name: state \"" + s.name + "\" declared twice");
        anyUpper = anyUpper || s.upperBody;
        const AnimationClip* clip = s.clip.get();
        if (!clip) {
            problems.push_back(where + ".clip: no clip");
            continue;
        }
        if (!self) continue;
        for (const BoneTrack& t : clip->tracks)
            if (!self->findDescendant(t.bone)) {
                problems.push_back(where + ".clip: clip \"" + clip->name + "\" moves bone \"" +
                                   t.bone + "\", not found below this object");
                // One missing bone per state is reported, so a clip made for another skeleton
                // doesn't flood the list.
                break;
            }
        if (!clip->root.empty() && !self->findDescendant("Root"))
            problems.push_back(
                where + ".clip: clip \"" + clip->name +
                "\" moves the root, and there is no bone \"Root\" below this object");
    }
    if (!defaultState.empty() && !names.count(defaultState))
        problems.push_back("defaultState: no state \"" + defaultState + "\"");
    if (anyUpper && self && !self->findDescendant(upperBodyBone))
        problems.push_back("upperBodyBone: no bone \"" + upperBodyBone + "\" below this object");
}

}  // namespace dusk
