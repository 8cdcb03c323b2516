// The OpenAL Soft backend: device and context, the voice pool, the clip buffers, placement
// of sounds and listener, and the global pause.
#include "engine/audio_device/openal_backend.h"

#include <al.h>
#include <alc.h>
#include <alext.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <map>

#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_source.h"
#include "engine/audio_device/pcm_decode.h"
#include "engine/core/context.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/profile.h"
#include "engine/core/runtime.h"

namespace dusk {
namespace {

// The engine's world is left-handed (+X right, +Y up, +Z forward); OpenAL's is right-handed
// with the same right and up, so Z is mirrored on the way in.
void toAl(const glm::vec3& v, ALfloat out[3]) {
    out[0] = v.x;
    out[1] = v.y;
    out[2] = -v.z;
}

constexpr const char* kWaveWriter = "Wave File Writer";
// The master bus rides its gain so that the sounds playing together stay under this level
// (about -1 dBFS); what still gets past it, two shots in phase, the device's limiter takes.
constexpr float kHeadroom = 0.9f;
constexpr float kMasterRelease = 0.3f;  // seconds for the master gain to come back up
constexpr const char* kNoOutput = "No Output";

}  // namespace

struct OpenALBackend::Impl {
    OpenALOptions options;
    ALCdevice* device = nullptr;
    ALCcontext* context = nullptr;
    std::string deviceName;
    LPALCDEVICEPAUSESOFT devicePause = nullptr;
    LPALCDEVICERESUMESOFT deviceResume = nullptr;
    bool pausedAll = false;
    bool listenerPlaced = false;
    glm::vec3 listener{0.0f};
    float master = 1.0f;
    std::chrono::steady_clock::time_point masterAt = std::chrono::steady_clock::now();

    struct Voice {
        ALuint id = 0;
        bool busy = false;
        Ref<AudioSource> source;
        std::string clip;
        bool oneShot = false;
        bool positional = false;
        bool heldBySource = false;  // the source is paused
        float volumeScale = 1.0f;
        float peak = 1.0f;  // the clip's loudest sample, 0..1
        float gain = 0.0f;  // as given to OpenAL
        std::int32_t priority = 0;
        std::uint64_t serial = 0;  // start order: lower is older
    };
    std::vector<Voice> voices;
    std::uint64_t nextSerial = 1;

    struct Buffer {
        ALuint id = 0;  // 0: the clip could not be read (warned once)
        float peak = 1.0f;
    };
    // Keyed by file path, so clips that share a file share one buffer. Entries stay until the
    // backend is destroyed.
    std::map<std::filesystem::path, Buffer> buffers;

    // Also cleans up when `open` gives up halfway, hence the null checks. Sources go before
    // buffers because OpenAL refuses to delete a buffer that a source still uses, and the context
    // is made non-current before it is destroyed.
    ~Impl() {
        if (context) {
            for (Voice& v : voices) alSourceStop(v.id);
            for (Voice& v : voices) alDeleteSources(1, &v.id);
            for (auto& [file, b] : buffers)
                if (b.id) alDeleteBuffers(1, &b.id);
            alcMakeContextCurrent(nullptr);
            alcDestroyContext(context);
        }
        if (device) alcCloseDevice(device);
    }

    bool sourcesPausedAll() const { return pausedAll && !devicePause; }

    ALint state(const Voice& v) const {
        // If the query fails, the voice counts as finished and `update` frees it.
        ALint s = AL_STOPPED;
        alGetSourcei(v.id, AL_SOURCE_STATE, &s);
        return s;
    }

    // Returns the voice to the pool but keeps its OpenAL source for reuse. The stop must come
    // first: OpenAL does not let the buffer of a playing or paused source be changed.
    void release(Voice& v) {
        alSourceStop(v.id);
        alSourcei(v.id, AL_BUFFER, 0);
        v.busy = false;
        v.source = nullptr;
        v.clip.clear();
    }

    ALuint buffer(const AudioClip& clip) {
        auto [it, fresh] = buffers.try_emplace(clip.file);
        if (!fresh) return it->second.id;
        Pcm16 pcm;
        std::string error;
        if (!decodeWavSamples(clip.file, clip.wav, pcm, error)) {
            Log::warning("audio clip \"" + clip.name + "\" stays silent: " + error);
            return 0;
        }
        ALuint id = 0;
        alGetError();
        alGenBuffers(1, &id);
        alBufferData(id, pcm.channels == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16,
                     pcm.samples.data(), ALsizei(pcm.samples.size() * sizeof(std::int16_t)),
                     pcm.sampleRate);
        if (ALenum e = alGetError(); e != AL_NO_ERROR) {
            Log::warning("audio clip \"" + clip.name + "\" stays silent: OpenAL refused its " +
                         "samples (" + clip.file.string() + ", error " + std::to_string(e) + ")");
            if (id) alDeleteBuffers(1, &id);
            return 0;
        }
        it->second.id = id;
        int loudest = 1;
        for (std::int16_t v : pcm.samples) loudest = std::max(loudest, std::abs(int(v)));
        it->second.peak = float(loudest) / 32768.0f;
        return id;
    }

    // A free voice, a new one while under the cap, else the least important sound's voice
    // (the oldest of equals) when it matters no more than the new sound; nullptr: dropped.
    Voice* acquire(std::int32_t priority) {
        for (Voice& v : voices)
            if (!v.busy) return &v;
        // The pool grows on demand. If the device refuses another source, the cap drops to the
        // number already made, and later calls go straight to choosing a victim.
        if (int(voices.size()) < options.maxVoices) {
            ALuint id = 0;
            alGetError();
            alGenSources(1, &id);
            if (alGetError() == AL_NO_ERROR) {
                voices.push_back({});
                voices.back().id = id;
                return &voices.back();
            }
            options.maxVoices = int(voices.size());  // the device's own limit
        }
        // A higher number is less important. With voices at 128, 200 (serial 7) and 200 (serial
        // 5), a new sound at 128 takes the voice with serial 5. A new sound at 256 is dropped,
        // because 200 matters more.
        Voice* victim = nullptr;
        for (Voice& v : voices)
            if (!victim || v.priority > victim->priority ||
                (v.priority == victim->priority && v.serial < victim->serial))
                victim = &v;
        if (!victim || victim->priority < priority) return nullptr;
        release(*victim);
        return victim;
    }

    void place(const Voice& v, const AudioSource& s) {
        // A voice that is not positional stays at the origin, which is the listener's own place
        // because `play` marks it as source-relative.
        ALfloat p[3] = {0.0f, 0.0f, 0.0f};
        if (v.positional && s.gameObject()) toAl(s.gameObject()->position(), p);
        alSourcefv(v.id, AL_POSITION, p);
    }

    void apply(Voice& v, const AudioSource& s) {
        v.priority = s.effectivePriority();
        v.gain = s.effectiveVolume() * std::max(0.0f, v.volumeScale);
        alSourcef(v.id, AL_GAIN, v.gain);
        alSourcei(v.id, AL_LOOPING, !v.oneShot && s.loop ? AL_TRUE : AL_FALSE);
        place(v, s);
    }

    // Both kinds of pause must be over before a voice runs. The state check keeps a playing voice
    // from being restarted at its beginning, which `alSourcePlay` would do, and a finished one
    // from being heard again.
    void start(Voice& v) {
        if (v.heldBySource || sourcesPausedAll()) return;
        const ALint s = state(v);
        if (s == AL_INITIAL || s == AL_PAUSED) alSourcePlay(v.id);
    }

    // How loud the sounding voices peak together at the listener, taken as noise (shots and
    // music rarely peak in phase): the root of their peaks' squares, each peak as the
    // distance model hears it.
    float levelAtListener() const {
        float power = 0.0f;
        for (const Voice& v : voices) {
            if (!v.busy || v.heldBySource) continue;
            float a = v.gain * v.peak;
            if (v.positional)
                if (const AudioSource* s = v.source.get(); s && s->gameObject()) {
                    const float ref = options.referenceDistance;
                    const float d = std::clamp(glm::distance(s->gameObject()->position(), listener),
                                               ref, std::max(ref, options.maxDistance));
                    a *= ref / std::max(1e-3f, ref + options.rolloff * (d - ref));
                }
            power += a * a;
        }
        return std::sqrt(power);
    }

    // Down at once when the voices would peak past the headroom, back up slowly after.
    void rideMaster() {
        const auto now = std::chrono::steady_clock::now();
        const float dt = std::chrono::duration<float>(now - masterAt).count();
        masterAt = now;
        const float level = levelAtListener();
        const float want = level > kHeadroom ? kHeadroom / level : 1.0f;
        const float before = master;
        if (want < master)
            master = want;
        else
            master += (want - master) * std::min(1.0f, dt / kMasterRelease);
        if (master != before) alListenerf(AL_GAIN, master);
    }

    void placeListener(const glm::vec3& position, const glm::quat& rotation) {
        listener = position;
        ALfloat p[3], o[6];
        toAl(position, p);
        toAl(rotation * glm::vec3(0.0f, 0.0f, 1.0f), o);
        toAl(rotation * glm::vec3(0.0f, 1.0f, 0.0f), o + 3);
        alListenerfv(AL_POSITION, p);
        alListenerfv(AL_ORIENTATION, o);
    }
};

std::unique_ptr<OpenALBackend> OpenALBackend::open(const OpenALOptions& options) {
    // OpenAL's own lines would repeat the one warning below; ALSOFT_LOGLEVEL still wins.
    ::setenv("ALSOFT_LOGLEVEL", "0", 0);
    auto impl = std::make_unique<Impl>();
    impl->options = options;
    impl->options.maxVoices = std::clamp(options.maxVoices, 1, 255);
    impl->voices.reserve(std::size_t(impl->options.maxVoices));
    impl->device = alcOpenDevice(nullptr);
    if (!impl->device) {
        Log::warning("audio: no sound device (OpenAL found none); the game runs silent");
        return nullptr;
    }
    const ALCchar* name = nullptr;
    if (alcIsExtensionPresent(impl->device, "ALC_ENUMERATE_ALL_EXT"))
        name = alcGetString(impl->device, ALC_ALL_DEVICES_SPECIFIER);
    if (!name) name = alcGetString(impl->device, ALC_DEVICE_SPECIFIER);
    impl->deviceName = name ? name : "";
    if (impl->deviceName == kNoOutput) {
        Log::warning(
            "audio: no sound device (OpenAL offers only \"No Output\"); the game "
            "runs silent");
        return nullptr;
    }
    // A limiter on the master bus: ten guns firing at once sum past full scale, and the
    // device would clip them into crackle; the limiter lowers the whole mix for a moment.
    const bool canLimit = alcIsExtensionPresent(impl->device, "ALC_SOFT_output_limiter");
    const ALCint limited[] = {ALC_OUTPUT_LIMITER_SOFT, ALC_TRUE, 0};
    impl->context = alcCreateContext(impl->device, canLimit ? limited : nullptr);
    if (!impl->context || !alcMakeContextCurrent(impl->context)) {
        Log::warning("audio: the sound device \"" + impl->deviceName +
                     "\" can not be used (OpenAL error " +
                     std::to_string(alcGetError(impl->device)) + "); the game runs silent");
        return nullptr;
    }
    alDistanceModel(AL_INVERSE_DISTANCE_CLAMPED);

    using Pause = OpenALOptions::Pause;
    const bool canPause = alcIsExtensionPresent(impl->device, "ALC_SOFT_pause_device");
    if (canPause && (options.pause == Pause::Device ||
                     (options.pause == Pause::Auto && impl->deviceName != kWaveWriter))) {
        impl->devicePause = reinterpret_cast<LPALCDEVICEPAUSESOFT>(
            alcGetProcAddress(impl->device, "alcDevicePauseSOFT"));
        impl->deviceResume = reinterpret_cast<LPALCDEVICERESUMESOFT>(
            alcGetProcAddress(impl->device, "alcDeviceResumeSOFT"));
        if (!impl->devicePause || !impl->deviceResume) impl->devicePause = nullptr;
    }
    Log::info("audio: sound device \"" + impl->deviceName + "\"");
    return std::unique_ptr<OpenALBackend>(new OpenALBackend(std::move(impl)));
}

OpenALBackend::OpenALBackend(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

OpenALBackend::~OpenALBackend() {
    // A backend that goes before its runtime takes itself out, so sound falls back to
    // silence instead of a dangling device.
    if (installedIn_ && installedIn_->audioBackend() == this)
        installedIn_->setAudioBackend(nullptr);
}

void OpenALBackend::install(Context& context) {
    context.setAudioBackend(this);
    installedIn_ = &context;
}

void OpenALBackend::play(AudioSource& source, const AudioClip& clip, bool oneShot,
                         float volumeScale) {
    Impl& m = *impl_;
    const ALuint buffer = m.buffer(clip);
    if (!buffer) return;
    Impl::Voice* v = nullptr;
    if (!oneShot) {
        for (Impl::Voice& x : m.voices)
            if (x.busy && !x.oneShot && x.source == &source) v = &x;
        if (v) m.release(*v);
    }
    if (!v) v = m.acquire(source.effectivePriority());
    if (!v) return;  // every voice holds a more important sound

    v->busy = true;
    v->source = &source;
    v->clip = clip.name;
    v->oneShot = oneShot;
    // Looping clips are music and ambience, heard in the head; the rest sound where they are.
    v->positional =
        m.options.positional ? m.options.positional(source, oneShot) : source.spatialBlend >= 0.5f;
    v->heldBySource = source.isPaused();
    v->volumeScale = oneShot ? volumeScale : 1.0f;
    v->peak = m.buffers[clip.file].peak;
    v->serial = m.nextSerial++;
    const float pitch = std::isnan(source.pitch) ? 0.0f : std::min(std::abs(source.pitch), 255.0f);
    alSourcei(v->id, AL_BUFFER, ALint(buffer));
    alSourceRewind(v->id);
    alSourcef(v->id, AL_PITCH, pitch);
    alSourcei(v->id, AL_SOURCE_RELATIVE, v->positional ? AL_FALSE : AL_TRUE);
    alSourcef(v->id, AL_REFERENCE_DISTANCE, m.options.referenceDistance);
    alSourcef(v->id, AL_ROLLOFF_FACTOR, m.options.rolloff);
    alSourcef(v->id, AL_MAX_DISTANCE, m.options.maxDistance);
    m.apply(*v, source);
    m.rideMaster();  // before it sounds, so a shot that would clip starts lowered
    m.start(*v);
}

void OpenALBackend::pause(AudioSource& source) {
    for (Impl::Voice& v : impl_->voices) {
        if (!v.busy || !(v.source == &source)) continue;
        // Marked even when the voice is not playing, for instance during a global pause, so that
        // the end of the global pause does not start it.
        v.heldBySource = true;
        if (impl_->state(v) == AL_PLAYING) alSourcePause(v.id);
    }
}

void OpenALBackend::resume(AudioSource& source) {
    for (Impl::Voice& v : impl_->voices) {
        if (!v.busy || !(v.source == &source)) continue;
        v.heldBySource = false;
        // During a per-voice global pause this does nothing yet; `setPausedAll(false)` starts the
        // voice later, since it is no longer held by its source.
        impl_->start(v);
    }
}

void OpenALBackend::stop(AudioSource& source) {
    for (Impl::Voice& v : impl_->voices)
        if (v.busy && v.source == &source) impl_->release(v);
}

void OpenALBackend::setPausedAll(bool paused) {
    Impl& m = *impl_;
    if (m.pausedAll == paused) return;
    // Set before the loop below, because `start` reads it through `sourcesPausedAll` and would
    // otherwise refuse to resume.
    m.pausedAll = paused;
    // A device pause leaves the voices' own states alone, so there is no need to visit them. A
    // sound started meanwhile is heard once the device resumes.
    if (m.devicePause) {
        if (paused) {
            m.devicePause(m.device);
        } else {
            m.deviceResume(m.device);
        }
        return;
    }
    for (Impl::Voice& v : m.voices) {
        if (!v.busy) continue;
        if (!paused) {
            // Voices whose own source is paused stay silent here, because `start` checks
            // `heldBySource`.
            m.start(v);
        } else if (m.state(v) == AL_PLAYING) {
            alSourcePause(v.id);
        }
    }
}

void OpenALBackend::setListener(const glm::vec3& position, const glm::quat& rotation) {
    impl_->placeListener(position, rotation);
    impl_->listenerPlaced = true;
}

void OpenALBackend::update() {
    ProfileScope profile(ProfileSection::Audio);
    Impl& m = *impl_;
    for (Impl::Voice& v : m.voices) {
        if (!v.busy) continue;
        AudioSource* s = v.source.get();
        if (!s || m.state(v) == AL_STOPPED) {
            m.release(v);
            continue;
        }
        m.apply(v, *s);
    }
    m.rideMaster();
    if (!m.listenerPlaced) {
        // The main camera of the runtime this backend plays for.
        if (GameObject* cam = installedIn_ ? installedIn_->runtime().mainCamera() : nullptr)
            m.placeListener(cam->position(), cam->rotation());
    }
    m.listenerPlaced = false;
}

std::vector<OpenALBackend::VoiceInfo> OpenALBackend::voices() const {
    std::vector<const Impl::Voice*> busy;
    for (const Impl::Voice& v : impl_->voices)
        if (v.busy) busy.push_back(&v);
    // Pool order says nothing about age, since voices are reused; the serial does.
    std::sort(busy.begin(), busy.end(),
              [](const Impl::Voice* a, const Impl::Voice* b) { return a->serial < b->serial; });
    std::vector<VoiceInfo> out;
    for (const Impl::Voice* v : busy)
        out.push_back({v->source, v->clip, v->oneShot, v->priority, v->positional});
    return out;
}

const std::string& OpenALBackend::deviceName() const {
    return impl_->deviceName;
}

bool OpenALBackend::pausesDevice() const {
    return impl_->devicePause != nullptr;
}

}  // namespace dusk
