// The OpenAL backend on OpenAL Soft's WAV file writer: what the sources play is in the mix
// (length, pitch, loop, volume, placement, pauses), the voice pool gives way by priority, and
// with no device the game gets a warning and silence. OpenAL reads its configuration once
// per process, so each device set-up runs in a child process of its own; the parent reads
// the written file. Tests skip when OpenAL can not open even the file writer.
#include "engine/audio_device/openal_backend.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <glm/gtc/quaternion.hpp>
#include <thread>

#include "engine/audio/audio.h"
#include "engine/audio_device/pcm_decode.h"
#include "engine/core/files.h"
#include "tests/support/runtime_fixture.h"

namespace dusk {
namespace {

namespace fs = std::filesystem;

// Must differ from 0 and 1, which inChild returns for passed and failed checks, and stay below
// 128, where its codes for death by signal begin.
constexpr int kSkip = 77;  // the child could not open the file writer

// A mono 16-bit sine tone.
void writeTone(const fs::path& file, double seconds, double hz, double amplitude) {
    const int rate = 22050;
    // The product is cut down to whole frames: 0.05 s gives 1102.5, so 1102 frames are written.
    const auto frames = std::uint32_t(seconds * rate);
    std::string b;
    // Appends the low n bytes of v, least significant first, as WAV wants its numbers: 22050 is
    // 0x5622, so four bytes come out as 22 56 00 00.
    auto le = [&](std::uint32_t v, int n) {
        for (int i = 0; i < n; ++i) b.push_back(char((v >> (8 * i)) & 0xff));
    };
    b += "RIFF";
    // The RIFF size counts what follows this field: 4 bytes of "WAVE", 24 of format chunk with its
    // header, 8 of data header, then two bytes per frame.
    le(36 + frames * 2, 4);
    b += "WAVEfmt ";
    // Format chunk in file order: its length 16, format 1 (integer PCM), one channel, frame rate,
    // bytes per second, bytes per frame, bits per sample.
    le(16, 4);
    le(1, 2);
    le(1, 2);
    le(rate, 4);
    le(rate * 2, 4);
    le(2, 2);
    le(16, 2);
    b += "data";
    le(frames * 2, 4);
    // The sample goes to a signed 16-bit value first, because converting a negative double
    // straight to an unsigned type is undefined.
    for (std::uint32_t i = 0; i < frames; ++i)
        le(std::uint16_t(std::int16_t(amplitude * 32767 * std::sin(2 * M_PI * hz * i / rate))), 2);
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // anything loads it.
    std::ofstream(file, std::ios::binary).write(b.data(), std::streamsize(b.size()));
}

// What the file writer wrote, measured in 10 ms windows.
struct Mix {
    double seconds = 0.0;                    // length of the file
    double audible = 0.0;                    // seconds of windows with sound
    double firstSound = -1.0;                // start of the first window with sound
    double longestGap = 0.0;                 // longest silence between sounds
    double peakLeft = 0.0, peakRight = 0.0;  // 0..1
    double hz = 0.0;                         // from the zero crossings of the sounding windows
};

// Walks the file once in windows and collects level, timing and zero crossings together. A file
// that can not be read records a test failure and returns the empty Mix, so the caller's own
// expectations still run, against zeros.
Mix measure(const fs::path& file) {
    Mix m;
    WavInfo info;
    Pcm16 pcm;
    std::string error;
    if (!readWavInfo(file, info, error) || !decodeWavSamples(file, info, pcm, error)) {
        ADD_FAILURE() << error;
        return m;
    }
    const std::size_t ch = std::size_t(pcm.channels);
    // Samples are interleaved, so sample c of frame f sits at f * ch + c; the loops below depend
    // on that.
    const std::size_t frames = pcm.samples.size() / ch;
    // At the configured 44100 Hz this is 441 frames.
    const std::size_t window = std::size_t(pcm.sampleRate) / 100;
    m.seconds = double(frames) / pcm.sampleRate;
    double lastSound = -1.0;
    std::size_t crossings = 0, firstCrossing = 0, lastCrossing = 0;
    // A tail shorter than one window counts towards the length of the file but is not searched for
    // sound.
    for (std::size_t w = 0; w + window <= frames; w += window) {
        double peak = 0.0;
        for (std::size_t f = w; f < w + window; ++f)
            for (std::size_t c = 0; c < ch; ++c) {
                // Channel 0 feeds the left peak and any other channel the right one, over the
                // whole file and not per window.
                const double v = std::abs(pcm.samples[f * ch + c]) / 32767.0;
                peak = std::max(peak, v);
                (c == 0 ? m.peakLeft : m.peakRight) =
                    std::max(c == 0 ? m.peakLeft : m.peakRight, v);
            }
        // Below one percent of full scale a window counts as silence, so it adds no time and no
        // crossings.
        if (peak < 0.01) continue;
        const double t = double(w) / pcm.sampleRate;
        if (m.firstSound < 0) m.firstSound = t;
        // The extra 0.01 takes off the length of the last sounding window. Neighbours at 0.09 and
        // 0.10 give a gap of 0; windows at 0.09 and 0.40 give 0.30.
        if (lastSound >= 0) m.longestGap = std::max(m.longestGap, t - lastSound - 0.01);
        lastSound = t;
        m.audible += 0.01;
        // Each frame is compared with the one before it, so the very first frame of the file has
        // to be left out. Later windows look back across their own start, which catches a crossing
        // that falls on the border.
        for (std::size_t f = std::max<std::size_t>(w, 1); f < w + window; ++f) {
            // Zero counts as positive here, so a sample that touches zero on its way down is not
            // counted twice.
            if ((pcm.samples[(f - 1) * ch] < 0) == (pcm.samples[f * ch] < 0)) continue;
            if (crossings++ == 0) firstCrossing = f;
            lastCrossing = f;
        }
    }
    // Copying the peak lets tests compare the two sides without asking how many channels there
    // are.
    if (ch == 1) m.peakRight = m.peakLeft;
    // Over the sounding stretch only, so that gaps do not count (all tones here are steady).
    if (crossings > 1)
        m.hz = (crossings - 1) / 2.0 / (double(lastCrossing - firstCrossing) / pcm.sampleRate);
    return m;
}

class OpenALBackendTest : public test::RuntimeTest {
  protected:
    void SetUp() override {
        RuntimeTest::SetUp();
        registerAudioComponents();
        dir = test::makeTempDir("duskline-al");
        fs::create_directories(dir / "sounds");
        writeTone(dir / "sounds" / "tone.wav", 0.3, 440.0, 0.5);
        writeTone(dir / "sounds" / "long.wav", 1.5, 440.0, 0.5);
        writeTone(dir / "sounds" / "blip.wav", 0.05, 880.0, 0.5);
        out = dir / "mix.wav";
        conf = dir / "alsoft.conf";
        // Two channels let measure tell left from right. HRTF is off because its head filtering
        // would alter the levels that the tests compare. The file is finished before any fork, so
        // every child finds it.
        std::ofstream(conf) << "[general]\ndrivers=wave\nchannels=stereo\nfrequency=44100\n"
                               "hrtf=false\n[wave]\nfile="
                            << out.string() << "\n";
    }
    // Runs in the parent; the children leave through _exit and so do not delete the folder under
    // it.
    void TearDown() override {
        fs::remove_all(dir);
        RuntimeTest::TearDown();
    }

    // Returns null after recording a failure when the clip does not load. EXPECT is used because
    // the ASSERT macros need a function that returns void.
    std::shared_ptr<const AudioClip> clip(const std::string& name) {
        std::string error;
        auto asset = loadAudioClip(dir, name, error);
        EXPECT_TRUE(asset) << error;
        if (asset) asset->name = name;
        return std::static_pointer_cast<const AudioClip>(asset);
    }

    AudioSource* source(const std::string& clipName, const glm::vec3& at = glm::vec3(0.0f)) {
        GameObject* o = rt->createObject("Speaker");
        o->setPosition(at);
        auto* s = o->addComponent<AudioSource>();
        // Nothing may start by itself: tests set the fields under test first and call play()
        // afterwards.
        s->playOnAwake = false;
        s->spatialBlend = 1.0f;  // placed at the object unless a test says otherwise
        if (!clipName.empty()) s->clip = clip(clipName);
        return s;
    }

    // Runs `body` in a child with OpenAL on the file writer (or the environment given) and
    // returns its exit code: 0 when its checks passed (failures print in the child's output).
    int inChild(const std::function<int()>& body,
                std::vector<std::pair<const char*, const char*>> env = {}) {
        // Text still in the buffer would be copied by the fork and printed by both processes.
        std::fflush(stdout);
        // The child starts with a copy of the fixture, so `rt`, the paths and the registered
        // components are usable there without another SetUp.
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::setenv("ALSOFT_CONF", conf.c_str(), 1);
            ::unsetenv("ALSOFT_DRIVERS");
            // Applied last, so an entry can put back ALSOFT_DRIVERS, which was just cleared.
            for (auto& [k, v] : env) ::setenv(k, v, 1);
            // Checks that fail in the child are recorded in the child's copy of the test result,
            // which is lost on exit. They are folded into the exit code instead.
            const ::testing::TestResult& result =
                *::testing::UnitTest::GetInstance()->current_test_info()->result();
            // In a test with several children, an earlier failure in the parent is inherited by
            // the next fork. Counting from here keeps it from failing that child too.
            const int before = result.total_part_count();  // the parent's own results
            int code = body();
            // A code that is already nonzero stays as it is, so a skip is still reported as a
            // skip.
            for (int i = before; i < result.total_part_count(); ++i)
                if (code == 0 && result.GetTestPartResult(i).failed()) code = 1;
            // _exit flushes no streams, so the failure messages would be lost without this. A
            // normal return would let the child carry on with the rest of the test program.
            std::fflush(stdout);
            ::_exit(code);
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        // A crash becomes 128 plus the signal number, for example 139 for a segmentation fault
        // (11), and so can not pass for a skip or a success.
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }

    // In the child: opens the backend on the file writer and installs it.
    std::unique_ptr<OpenALBackend> openDevice(const OpenALOptions& options = {}) {
        auto b = OpenALBackend::open(options);
        if (b) b->install(rt->context());
        return b;
    }

    // In the child: frames in real time, since the file writer mixes as the clock runs.
    void live(OpenALBackend& b, double seconds) {
        using Clock = std::chrono::steady_clock;
        const auto begin = Clock::now();
        auto last = begin;
        // The test is on the time of the last frame, so the run lasts at least `seconds` and may
        // go over by one frame.
        while (std::chrono::duration<double>(last - begin).count() < seconds) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            const auto now = Clock::now();
            // The measured time is passed on, not the 5 ms asked for, so game time keeps up with
            // the clock the mixer follows even when the sleep runs long.
            rt->frame(std::chrono::duration<float>(now - last).count());
            b.update();
            last = now;
        }
    }

    // In the child: plays `setUp`'s sources for `seconds`, then closes the device.
    int record(const std::function<void(OpenALBackend&)>& setUp, double seconds,
               const OpenALOptions& options = {}) {
        // Being local, the backend is destroyed on return, before inChild calls _exit, which runs
        // no destructors.
        auto b = openDevice(options);
        if (!b) return kSkip;
        // The backend is installed by now, so a play() inside setUp reaches the device.
        setUp(*b);
        live(*b, seconds);
        // Zero even if checks failed in setUp; inChild looks those up itself.
        return 0;
    }

    // Every child of a test writes the same `out`, so a looping test has to measure it before it
    // starts the next child.
    fs::path dir, out, conf;
};

// A macro and not a function, because GTEST_SKIP and ASSERT_EQ return from the function they stand
// in, which has to be the test itself. It is variadic so that commas inside the lambda do not
// split the argument. In a loop, a skip ends the whole test.
#define RUN_CHILD(...)                                                   \
    do {                                                                 \
        const int code_ = inChild(__VA_ARGS__);                          \
        if (code_ == kSkip) GTEST_SKIP() << "OpenAL has no file writer"; \
        ASSERT_EQ(code_, 0) << "the child's checks failed (see above)";  \
    } while (0)

TEST_F(OpenALBackendTest, PlaysTheClipAsTheSourceAsks) {
    struct Case {
        const char* what;
        std::function<void(AudioSource&)> set;
        double audible, hz, peak;  // expected; peak relative to the plain play
    };
    // The plain case has to come first, as its peak is the yardstick for the others. Pitch 2 plays
    // the 0.3 s tone in 0.15 s at twice 440 Hz, and the loop fills the whole 0.6 s of the
    // recording.
    const std::vector<Case> cases = {
        {"plain", [](AudioSource&) {}, 0.30, 440, 1.0},
        {"pitch 2", [](AudioSource& s) { s.pitch = 2.0f; }, 0.15, 880, 1.0},
        {"loop", [](AudioSource& s) { s.loop = true; }, 0.60, 440, 1.0},
        {"volume", [](AudioSource& s) { s.volume = 0.25f; }, 0.30, 440, 0.25},
        {"muted", [](AudioSource& s) { s.mute = true; }, 0.0, 0, 0.0},
    };
    double plainPeak = 0.0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RUN_CHILD([&] {
            return record(
                [&](OpenALBackend&) {
                    AudioSource* s = source("tone");
                    c.set(*s);
                    s->play();
                },
                0.6);
        });
        const Mix m = measure(out);
        // Loose bounds, because the mix follows the real clock: 0.6 s are played, and a busy
        // machine may take longer.
        EXPECT_GT(m.seconds, 0.55);
        EXPECT_LT(m.seconds, 2.0);
        EXPECT_NEAR(m.audible, c.audible, 0.06);
        // A silent file has no first sound, pitch or peak to compare.
        if (c.audible == 0.0) continue;
        EXPECT_LT(m.firstSound, 0.1);
        EXPECT_NEAR(m.hz, c.hz, c.hz * 0.05);
        EXPECT_NEAR(m.peakLeft, m.peakRight, 0.02) << "in front of the listener";
        if (plainPeak == 0.0) plainPeak = m.peakLeft;
        EXPECT_NEAR(m.peakLeft / plainPeak, c.peak, 0.05);
    }
}

TEST_F(OpenALBackendTest, SoundsComeFromTheirObjectsAsTheListenerHearsThem) {
    // Half a turn about the vertical axis swaps the ears, so an object at x = 3 is heard on the
    // left.
    const glm::quat turned = glm::angleAxis(float(M_PI), glm::vec3(0, 1, 0));
    struct Case {
        const char* what;
        glm::vec3 at;
        bool flat;  // spatialBlend 0: in the listener's head
        glm::quat listener;
        bool viaListener;         // an AudioListener places it; else the main camera
        double leftOverRight;     // expected peak ratio: > 1 left, < 1 right
        bool toldInHead = false;  // the app's rule says: not positional
    };
    // The ratios 0.5 and 2.0 are limits, not exact values: the nearer ear has to be more than
    // twice as loud. Only 1.0 is compared as a value, within 0.05.
    const std::vector<Case> cases = {
        {"right", {3, 0, 0}, false, glm::quat(1, 0, 0, 0), true, 0.5},
        {"left", {-3, 0, 0}, false, glm::quat(1, 0, 0, 0), true, 2.0},
        {"right, listener turned round", {3, 0, 0}, false, turned, true, 2.0},
        {"right, main camera turned round", {3, 0, 0}, false, turned, false, 2.0},
        {"spatial blend 0: in the head", {3, 0, 0}, true, glm::quat(1, 0, 0, 0), true, 1.0},
        {"the app's rule", {3, 0, 0}, false, glm::quat(1, 0, 0, 0), true, 1.0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OpenALOptions options;
        // The source still has spatial blend 1 here, so a centred result shows that the rule
        // outweighs the blend.
        if (c.toldInHead) options.positional = [](const AudioSource&, bool) { return false; };
        RUN_CHILD([&] {
            return record(
                [&](OpenALBackend& b) {
                    GameObject* cam = rt->createObject("Camera");
                    cam->setRotation(c.listener);
                    // One or the other, so that each case proves a single way of placing the
                    // listener.
                    if (c.viaListener) {
                        cam->addComponent<AudioListener>();
                    } else {
                        cam->tag = "MainCamera";
                    }
                    AudioSource* s = source("tone", c.at);
                    if (c.flat) s->spatialBlend = 0.0f;
                    rt->frame(0.0f);  // the listener is placed before the sound starts
                    b.update();
                    s->play();
                },
                0.4, options);
        });
        const Mix m = measure(out);
        // Without this a silent file would give a ratio of exactly 1 and pass the in-the-head
        // cases.
        ASSERT_GT(m.peakLeft + m.peakRight, 0.1);
        // The small offset keeps the division defined when one side is silent.
        const double ratio = (m.peakLeft + 1e-3) / (m.peakRight + 1e-3);
        if (c.leftOverRight > 1.0) {
            EXPECT_GT(ratio, c.leftOverRight);
        } else if (c.leftOverRight < 1.0) {
            EXPECT_LT(ratio, c.leftOverRight);
        } else {
            EXPECT_NEAR(ratio, 1.0, 0.05);
        }
    }
}

TEST_F(OpenALBackendTest, FarSoundsAreQuieterButStayAudible) {
    std::vector<double> peaks;
    // All distances lie straight along z, so neither side is favoured and the left peak alone is
    // enough.
    for (float distance : {2.0f, 30.0f, 500.0f}) {
        RUN_CHILD([&] {
            return record([&](OpenALBackend&) { source("tone", {0, 0, distance})->play(); }, 0.4);
        });
        peaks.push_back(measure(out).peakLeft);
    }
    // With a peak of 0.4 at distance 2, for example, distance 30 has to stay below 0.28, and
    // distance 500 below that but above 0.08.
    EXPECT_LT(peaks[1], peaks[0] * 0.7);
    EXPECT_LT(peaks[2], peaks[1]);
    EXPECT_GT(peaks[2], peaks[0] * 0.2) << "clamped at the far distance";
}

TEST_F(OpenALBackendTest, PausesHoldTheSoundAndResumeIt) {
    struct Case {
        const char* what;
        std::function<void(AudioSource&, bool)> pause;
    };
    const std::vector<Case> cases = {
        {"global pause",
         [](AudioSource& s, bool on) { AudioListener::setPaused(s.context(), on); }},
        {"source pause",
         [](AudioSource& s, bool on) {
             if (on) {
                 s.pause();
             } else {
                 s.unPause();
             }
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RUN_CHILD([&] {
            auto b = openDevice();
            if (!b) return kSkip;
            EXPECT_FALSE(b->pausesDevice()) << "the file writer breaks on a device pause";
            AudioSource* s = source("tone");
            s->play();
            live(*b, 0.1);
            c.pause(*s, true);
            // A one-shot started during the pause waits for the resume as well.
            s->playOneShot(clip("blip"));
            live(*b, 0.3);
            c.pause(*s, false);
            live(*b, 0.4);
            return 0;
        });
        const Mix m = measure(out);
        EXPECT_NEAR(m.audible, 0.30, 0.06) << "the tone is heard whole, no more";
        EXPECT_NEAR(m.longestGap, 0.30, 0.06) << "silence while paused";
    }
}

TEST_F(OpenALBackendTest, DevicePauseStopsTheMix) {
    RUN_CHILD([&] {
        OpenALOptions o;
        o.pause = OpenALOptions::Pause::Device;
        auto b = openDevice(o);
        if (!b) return kSkip;
        EXPECT_TRUE(b->pausesDevice());
        source("long")->play();
        live(*b, 0.2);
        Audio(rt->context()).setPaused(true);
        live(*b, 0.4);
        return 0;
    });
    const Mix m = measure(out);
    EXPECT_NEAR(m.audible, 0.2, 0.06);
    EXPECT_LT(m.seconds, 0.35) << "a paused device writes nothing";
}

TEST_F(OpenALBackendTest, FullPoolGivesWayByPriorityAndVoicesAreReclaimed) {
    RUN_CHILD([&] {
        OpenALOptions o;
        o.maxVoices = 2;
        auto b = openDevice(o);
        if (!b) return kSkip;
        // Joins the names in the order voices() returns them, so the comparisons below check the
        // order as well as who holds a voice.
        auto playing = [&] {
            std::string names;
            for (auto& v : b->voices())
                names += (names.empty() ? "" : " ") + v.source->object().name;
            return names;
        };
        // A lower number is more important. The clip is long enough that no voice runs out during
        // the steps below.
        auto speaker = [&](const char* name, int priority) {
            AudioSource* s = source("long");
            s->object().name = name;
            s->priority = priority;
            return s;
        };
        AudioSource* music = speaker("music", 0);
        AudioSource* shot = speaker("shot", 200);
        music->play();
        shot->play();
        EXPECT_EQ(playing(), "music shot");
        speaker("step", 250)->play();
        EXPECT_EQ(playing(), "music shot") << "less important than all: dropped";
        // Ties with "shot" at 200 while "music" at 0 is out of reach, so "shot" is the one to go.
        AudioSource* hit = speaker("hit", 200);
        hit->play();
        EXPECT_EQ(playing(), "music hit") << "equal priority: the oldest gives way";
        hit->play();
        EXPECT_EQ(playing(), "music hit") << "a restart keeps its voice";
        hit->priority = 100;
        // Passes the new priority to the playing voice. At 200 "hit" would have to give way to the
        // 150 of "blast"; at 100 it stays and "blast" is dropped.
        b->update();
        speaker("blast", 150)->play();
        EXPECT_EQ(playing(), "music hit") << "priority is read while playing";

        // The voice is free at once, with no update in between.
        hit->stop();
        EXPECT_EQ(playing(), "music");
        hit->playOneShot(clip("blip"));
        EXPECT_EQ(playing(), "music hit");
        // Three times the length of the blip, yet far less than the music has left.
        live(*b, 0.15);
        EXPECT_EQ(playing(), "music") << "a finished one-shot frees its voice";
        rt->destroy(music->gameObject());
        // The frame lets the destruction take effect, and the update after it lets the backend
        // drop the voice.
        rt->frame(0.0f);
        b->update();
        EXPECT_EQ(playing(), "");
        return 0;
    });
}

TEST_F(OpenALBackendTest, UnreadableClipWarnsOnceAndStaysSilent) {
    // 16-bit float: a header the clip reader takes, samples the device can not decode.
    std::string b = "RIFF";
    auto le = [&](std::uint32_t v, int n) {
        for (int i = 0; i < n; ++i) b.push_back(char((v >> (8 * i)) & 0xff));
    };
    le(36 + 200, 4);
    b += "WAVEfmt ";
    // Pairs of value and width in header order: length 16, format 3 (float), one channel, 8000 Hz,
    // 16000 bytes per second, 2 bytes per frame, 16 bits.
    for (auto [v, n] :
         {std::pair{16u, 4}, {3u, 2}, {1u, 2}, {8000u, 4}, {16000u, 4}, {2u, 2}, {16u, 2}})
        le(v, n);
    b += "data";
    le(200, 4);
    b += std::string(200, '\x10');
    std::ofstream(dir / "sounds" / "odd.wav", std::ios::binary).write(b.data(), b.size());

    RUN_CHILD([&] {
        auto backend = openDevice();
        if (!backend) return kSkip;
        AudioSource* s = source("odd");
        s->play();
        // The second attempt goes through the other way of playing, and must add neither a voice
        // nor a second warning.
        s->playOneShot(clip("odd"));
        EXPECT_TRUE(backend->voices().empty());
        std::size_t warnings = 0;
        // Matches are counted, not just searched for, because a repeated warning has to fail. The
        // clip name and the file have to stand in the same line.
        for (auto& line : Log::lines())
            warnings += line.level == LogLevel::Warning &&
                        line.text.find("\"odd\" stays silent") != std::string::npos &&
                        line.text.find("odd.wav") != std::string::npos;
        EXPECT_EQ(warnings, 1u);
        return 0;
    });
}

// Ten guns at the listener at once sum to many times full scale: the master bus's limiter
// holds the mix at full scale (a float's rounding above it is not a clip), loud but never
// clipped. The file writer writes floats, which keep what lies past full scale, so the test
// sees any overshoot a device would clip.
TEST_F(OpenALBackendTest, TenLoudSoundsAtOnceNeverClip) {
    writeTone(dir / "sounds" / "bang.wav", 0.4, 220.0, 1.0);
    std::ofstream(conf, std::ios::app) << "[general]\nsample-type=float32\n";
    RUN_CHILD([&] {
        return record(
            [&](OpenALBackend&) {
                for (int i = 0; i < 10; ++i) {
                    AudioSource* s = source("bang");
                    s->spatialBlend = 0.0f;
                    s->play();
                }
            },
            0.6);
    });
    WavInfo info;
    std::string error;
    ASSERT_TRUE(readWavInfo(out, info, error)) << error;
    ASSERT_EQ(info.format, 3);
    ASSERT_EQ(info.bitsPerSample, 32);
    const std::string bytes = readFile(out).value_or("");
    ASSERT_GE(bytes.size(), info.dataOffset + info.dataSize);
    std::vector<float> mix(info.dataSize / 4);
    std::memcpy(mix.data(), bytes.data() + info.dataOffset, mix.size() * 4);
    float peak = 0.0f;
    std::size_t clipped = 0;
    for (float v : mix) {
        peak = std::max(peak, std::abs(v));
        if (std::abs(v) > 1.0001f) ++clipped;
    }
    EXPECT_EQ(clipped, 0u) << "of " << mix.size() << " samples, peak " << peak;
    EXPECT_GT(peak, 0.5f) << "the limiter must not silence the mix";
}

TEST_F(OpenALBackendTest, NoDeviceIsAWarningAndSilence) {
    // The first name matches no driver. The second is OpenAL Soft's own driver that opens but puts
    // out no sound, which has to be treated as no device as well.
    for (const char* drivers : {"nosuchdriver", "null"}) {
        SCOPED_TRACE(drivers);
        // Called directly and not through RUN_CHILD: a failed open is the expected result here,
        // not a reason to skip. ALSOFT_DRIVERS takes precedence over the drivers line of the
        // configuration file.
        const int code = inChild(
            [&] {
                auto b = OpenALBackend::open();
                EXPECT_FALSE(b);
                EXPECT_TRUE(Log::containsFragment(LogLevel::Warning, "no sound device"));
                EXPECT_FALSE(Log::containsFragment(LogLevel::Error, ""));
                // The game goes on with the silent backend.
                AudioSource* s = source("tone");
                s->play();
                frames(10);
                // The source keeps its own playing state, although no device is behind it.
                EXPECT_TRUE(s->isPlaying());
                return 0;
            },
            {{"ALSOFT_DRIVERS", drivers}});
        EXPECT_EQ(code, 0);
    }
}

}  // namespace
}  // namespace dusk
