// Reading .anim.json files and sampling their tracks.
#include "engine/animation/skeletal_clip.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>
#include <optional>

namespace dusk {
namespace {

using Json = nlohmann::json;

// Clips are small; a file past this is refused unread.
constexpr std::uintmax_t kMaxClipBytes = std::uintmax_t(16) << 20;

// Builds the field path used in error messages: at("tracks", 2) gives "tracks[2]".
std::string at(const std::string& field, std::size_t i) {
    return field + "[" + std::to_string(i) + "]";
}

// The type test must come first, because get<double>() throws on a value that isn't a number.
bool finiteNumber(const Json& j) {
    return j.is_number() && std::isfinite(j.get<double>());
}

// Key times: increasing, from 0 to the clip's length.
bool readTimes(const Json& owner, const std::string& where, float length, std::vector<float>& out,
               std::string& error) {
    // `out` has to be empty on entry, since the order check compares with its last element. The
    // first key may lie after 0; sampleKeys() deals with the time before it.
    auto it = owner.find("times");
    if (it == owner.end() || !it->is_array() || it->empty()) {
        error = where + ".times: expected a list of at least one key time";
        return false;
    }
    for (std::size_t i = 0; i < it->size(); ++i) {
        const Json& t = (*it)[i];
        const std::string field = at(where + ".times", i);
        if (!finiteNumber(t)) {
            error = field + ": expected a number of seconds";
            return false;
        }
        const float v = t.get<float>();
        // The small margin lets through a last key that was rounded up when written: for a 1
        // second clip 1.00005 passes and 1.001 doesn't.
        if (v < 0.0f || v > length + 1e-4f) {
            error = field + ": " + std::to_string(v) + " is outside the clip (0 to " +
                    std::to_string(length) + " s)";
            return false;
        }
        // Equal times are refused as well. sampleKeys() divides by the distance between
        // neighbouring keys, which this keeps above 0.
        if (!out.empty() && !(v > out.back())) {
            error = field + ": times must increase (" + std::to_string(v) + " after " +
                    std::to_string(out.back()) + ")";
            return false;
        }
        out.push_back(v);
    }
    return true;
}

// Reads `count` lists of `size` numbers into one flat array, in which the values of key k start at
// size * k. The count must match the key times, so callers can index by key without further
// checks.
bool readVectors(const Json& owner, const std::string& where, const char* field, int size,
                 std::size_t count, std::vector<float>& out, std::string& error) {
    auto it = owner.find(field);
    const std::string name = where + "." + field;
    if (it == owner.end() || !it->is_array()) {
        error = name + ": expected a list";
        return false;
    }
    if (it->size() != count) {
        error = name + ": " + std::to_string(it->size()) + " values for " + std::to_string(count) +
                " key times";
        return false;
    }
    for (std::size_t i = 0; i < count; ++i) {
        const Json& v = (*it)[i];
        bool ok = v.is_array() && int(v.size()) == size;
        for (std::size_t k = 0; ok && k < v.size(); ++k) ok = finiteNumber(v[k]);
        if (!ok) {
            error = at(name, i) +
                    (size == 4 ? ": expected a quaternion [x, y, z, w]" : ": expected [x, y, z]");
            return false;
        }
        for (std::size_t k = 0; k < v.size(); ++k) out.push_back(v[k].get<float>());
    }
    return true;
}

// A clip without "tracks" is valid and simply moves no bones. On an error, the tracks read before
// it remain in `clip`.
bool readTracks(const Json& root, AnimationClip& clip, std::string& error) {
    auto it = root.find("tracks");
    if (it == root.end()) return true;
    if (!it->is_array()) {
        error = "tracks: expected a list";
        return false;
    }
    for (std::size_t i = 0; i < it->size(); ++i) {
        const Json& j = (*it)[i];
        const std::string where = at("tracks", i);
        if (!j.is_object()) {
            error = where + ": expected an object";
            return false;
        }
        BoneTrack track;
        auto bone = j.find("bone");
        if (bone == j.end() || !bone->is_string() || bone->get_ref<const std::string&>().empty()) {
            error = where + ".bone: expected a bone's name";
            return false;
        }
        track.bone = bone->get<std::string>();
        // A bone may have one track, because the animator gives both tracks the same slot and the
        // later one would overwrite the earlier.
        for (const BoneTrack& other : clip.tracks)
            if (other.bone == track.bone) {
                error = where + ".bone: bone \"" + track.bone + "\" has two tracks";
                return false;
            }
        std::vector<float> q;
        // The times must be read first: their number is the count that the rotations are checked
        // against.
        if (!readTimes(j, where, clip.length, track.times, error) ||
            !readVectors(j, where, "rotations", 4, track.times.size(), q, error))
            return false;
        for (std::size_t k = 0; k < track.times.size(); ++k) {
            // The file stores x, y, z, w while glm's constructor takes w first. Key 1 is therefore
            // built from q[7], q[4], q[5] and q[6].
            const glm::quat r(q[4 * k + 3], q[4 * k], q[4 * k + 1], q[4 * k + 2]);
            // A length within 0.01 of 1 is taken as rounding and normalized below, so 0.995
            // passes. At 0.98 the values are refused rather than silently turned into some other
            // rotation.
            if (std::abs(glm::length(r) - 1.0f) > 0.01f) {
                error = at(where + ".rotations", k) + ": not a unit quaternion (length " +
                        std::to_string(glm::length(r)) + ")";
                return false;
            }
            track.rotations.push_back(glm::normalize(r));
        }
        clip.tracks.push_back(std::move(track));
    }
    return true;
}

// Both a missing "root" and an explicit null mean that the clip has no root track. `clip.root`
// then stays empty, which moveRoot() and sampleRoot() test for.
bool readRoot(const Json& root, AnimationClip& clip, std::string& error) {
    auto it = root.find("root");
    if (it == root.end() || it->is_null()) return true;
    if (!it->is_object()) {
        error = "root: expected an object of times and positions";
        return false;
    }
    std::vector<float> p;
    if (!readTimes(*it, "root", clip.length, clip.root.times, error) ||
        !readVectors(*it, "root", "positions", 3, clip.root.times.size(), p, error))
        return false;
    for (std::size_t k = 0; k < clip.root.times.size(); ++k)
        clip.root.positions.emplace_back(p[3 * k], p[3 * k + 1], p[3 * k + 2]);
    return true;
}

bool readEvents(const Json& root, AnimationClip& clip, std::string& error) {
    auto it = root.find("events");
    if (it == root.end()) return true;
    if (!it->is_array()) {
        error = "events: expected a list";
        return false;
    }
    for (std::size_t i = 0; i < it->size(); ++i) {
        const Json& j = (*it)[i];
        const std::string where = at("events", i);
        // The lookup is made on objects alone; any other value gets end() for both fields and is
        // reported as lacking its time.
        auto time = j.is_object() ? j.find("time") : j.end();
        auto name = j.is_object() ? j.find("name") : j.end();
        if (!j.is_object() || time == j.end() || !finiteNumber(*time)) {
            error = where + ".time: expected a number of seconds";
            return false;
        }
        if (name == j.end() || !name->is_string() || name->get_ref<const std::string&>().empty()) {
            error = where + ".name: expected the event's name";
            return false;
        }
        const float t = time->get<float>();
        if (t < 0.0f || t > clip.length + 1e-4f) {
            error = where + ".time: " + std::to_string(t) + " is outside the clip (0 to " +
                    std::to_string(clip.length) + " s)";
            return false;
        }
        clip.events.push_back({t, name->get<std::string>()});
    }
    // The file may list events in any order. Sorting makes those within one frame fire in time
    // order, and the stable sort keeps the file's order for events at the same time.
    std::stable_sort(clip.events.begin(), clip.events.end(),
                     [](const ClipEvent& a, const ClipEvent& b) { return a.time < b.time; });
    return true;
}

// The key segment at t: the index of the key at or before it (-1 before the first) and the
// fraction of the way to the next.
template <class T, class Mix>
T sampleKeys(const std::vector<float>& times, const std::vector<T>& values, float t, float length,
             bool loop, Mix mix) {
    // At least one key is required, which readTimes() guarantees for clips read from a file. With
    // a single key the value is constant, looping or not.
    const std::size_t n = times.size();
    if (n == 1) return values.front();
    // This finds the first key later than `t`, so a time exactly on a key starts the segment after
    // it.
    auto after = std::upper_bound(times.begin(), times.end(), t);
    if (after == times.begin() || after == times.end()) {
        // Outside the keys: held, or across the wrap of a looping clip.
        if (!loop) return after == times.begin() ? values.front() : values.back();
        // In a loop the last key blends into the first across the wrap. With length 2 and keys at
        // 0.5 and 1.5 the gap is 1: t = 1.75 is 0.25 into it, and t = 0.25 is 0.75 into it. With
        // keys at both 0 and the length there is no gap to divide by, so the value is held.
        const float gap = length - times.back() + times.front();
        if (!(gap > 1e-6f)) return after == times.begin() ? values.front() : values.back();
        const float into = after == times.begin() ? t + length - times.back() : t - times.back();
        return mix(values.back(), values.front(), std::clamp(into / gap, 0.0f, 1.0f));
    }
    // `k` is at least 1 here, as the case before the first key has returned above. With keys at 0,
    // 1 and 2 and t = 1.25, k is 2 and the blend goes 0.25 of the way from key 1 to key 2.
    const std::size_t k = std::size_t(after - times.begin());
    const float span = times[k] - times[k - 1];
    return mix(values[k - 1], values[k], (t - times[k - 1]) / span);
}

}  // namespace

// At either end of the weight range the input is returned unchanged, so a finished fade shows
// exactly the target pose. Weights outside 0 to 1 act as the nearer end.
glm::quat blendRotation(const glm::quat& a, const glm::quat& b, float weight) {
    if (weight <= 0.0f) return a;
    if (weight >= 1.0f) return b;
    // Even speed along the arc, so a blend weight is a share of the angle (glm's slerp takes
    // the shorter way and falls back to a linear blend for nearly equal rotations).
    return glm::normalize(glm::slerp(a, b, weight));
}

// Turns unwrapped playing time into clip time: 5 seconds in a 2 second clip gives 1 when looping
// and 2 when not. Exactly at the length a loop gives 0, which is why moveRoot() passes the length
// straight to sampleRoot() for the end position. The wrap is done in double, so long play loses no
// precision before it.
float AnimationClip::clipTime(double playing) const {
    if (!(length > 0.0f)) return 0.0f;
    if (playing <= 0.0) return 0.0f;
    if (!loop) return float(std::min(playing, double(length)));
    return float(std::fmod(playing, double(length)));
}

glm::quat AnimationClip::sample(const BoneTrack& track, float t) const {
    return sampleKeys(track.times, track.rotations, t, length, loop, blendRotation);
}

// Without a root track the result is the zero vector. Positions are mixed in a straight line
// between keys.
glm::vec3 AnimationClip::sampleRoot(float t) const {
    if (root.empty()) return glm::vec3(0.0f);
    return sampleKeys(
        root.times, root.positions, t, length, loop,
        [](const glm::vec3& a, const glm::vec3& b, float w) { return a + (b - a) * w; });
}

// Returns false with `error` set at the first problem, and `clip` may then be partly filled, so
// its contents should be dropped. The clip's name isn't set here.
bool parseAnimationClip(std::string_view text, AnimationClip& clip, std::string& error) {
    // The last argument turns exceptions off: broken text comes back as a discarded value, tested
    // next.
    Json root = Json::parse(text.begin(), text.end(), nullptr, false);
    if (root.is_discarded() || !root.is_object()) {
        error = root.is_discarded() ? "is not valid JSON" : "expected a JSON object";
        return false;
    }
    auto format = root.find("format");
    if (format == root.end() || !format->is_number_integer() || format->get<int>() != 1) {
        error = "format: expected 1";
        return false;
    }
    auto length = root.find("length");
    if (length == root.end() || !finiteNumber(*length) || !(length->get<double>() > 0.0)) {
        error = "length: expected the clip's length in seconds, above 0";
        return false;
    }
    // The length must be set before the readers below run, as they check key and event times
    // against it.
    clip.length = length->get<float>();
    auto loop = root.find("loop");
    if (loop != root.end() && !loop->is_boolean()) {
        error = "loop: expected true or false";
        return false;
    }
    clip.loop = loop != root.end() && loop->get<bool>();
    // Clearing lets a clip be parsed into again. Old tracks would otherwise count as duplicates of
    // the new ones.
    clip.tracks.clear();
    clip.root = {};
    clip.events.clear();
    return readTracks(root, clip, error) && readRoot(root, clip, error) &&
           readEvents(root, clip, error);
}

// Gives null with `error` set when the file can't be read or parsed. Both messages start with the
// clip's name, and a parse error also gives the file and the field, so the faulty entry can be
// found from the log line.
std::shared_ptr<Asset> loadAnimationClip(const std::filesystem::path& assetsRoot,
                                         const std::string& name, std::string& error) {
    std::filesystem::path file;
    const std::optional<std::string> text =
        readAssetFile(assetsRoot, "animations", name, ".anim.json", kMaxClipBytes, file, error);
    if (!text) {
        error = "animation clip \"" + name + "\": " + error;
        return nullptr;
    }
    auto clip = std::make_shared<AnimationClip>();
    std::string why;
    if (!parseAnimationClip(*text, *clip, why)) {
        error = "animation clip \"" + name + "\": " + file.string() + ": " + why;
        return nullptr;
    }
    clip->name = name;
    return clip;
}

}  // namespace dusk
