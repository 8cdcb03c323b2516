// Audio headless: WAV headers, how long a source plays (length, pitch, loop, pauses, one-shots,
// real time rather than scaled), and what the backend is told.
#include "engine/audio/audio.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

#include "tests/support/runtime_fixture.h"

namespace dusk {
namespace {

namespace fs = std::filesystem;

// A RIFF/WAVE file: `frames` frames of silence in the given format, chunks as listed.
struct WavSpec {
    // The defaults describe a sound file: 4000 frames at 8000 Hz, mono 16-bit, which is half a
    // second. A test names only what it varies.
    explicit WavSpec(int format = 1, int channels = 1, int rate = 8000, int bits = 16,
                     std::uint32_t frames = 4000)
        : format(format), channels(channels), rate(rate), bits(bits), frames(frames) {}
    WavSpec withExtensible() const {
        return with([](WavSpec& w) { w.extensible = true; });
    }
    WavSpec withChunk(std::string bytes) const {
        return with([&](WavSpec& w) { w.extraChunk = bytes; });
    }
    WavSpec withoutFormat() const {
        return with([](WavSpec& w) { w.fmt = false; });
    }
    WavSpec withoutData() const {
        return with([](WavSpec& w) { w.data = false; });
    }
    // Only the finished bytes are shortened. The chunk sizes still state the full length, so the
    // data chunk claims more than the file holds.
    WavSpec cut(std::uint32_t bytes) const {
        return with([&](WavSpec& w) { w.cutBytes = bytes; });
    }

    int format, channels, rate, bits;
    std::uint32_t frames;
    bool fmt = true, data = true, extensible = false;
    std::string extraChunk;      // a "LIST" chunk before the format chunk
    std::uint32_t cutBytes = 0;  // removed from the end (a truncated copy)

  private:
    // Changes a copy, so the spec it is called on stays as it was and calls can be chained on a
    // temporary. The function runs before this returns, so the callers' lambdas may capture their
    // arguments by reference.
    template <class F>
    WavSpec with(F f) const {
        WavSpec w = *this;
        f(w);
        return w;
    }
};

// Builds the chunks first, since the RIFF header in front needs their total size, and cuts the end
// off last.
std::string wavBytes(const WavSpec& w) {
    std::string body;
    auto le = [&](std::uint32_t v, int bytes) {
        // Lowest byte first, as RIFF wants it: 8000 is 0x1f40, so four bytes come out as 40 1f 00
        // 00.
        for (int i = 0; i < bytes; ++i) body.push_back(char((v >> (8 * i)) & 0xff));
    };
    if (!w.extraChunk.empty()) {
        body += "LIST";
        le(std::uint32_t(w.extraChunk.size()), 4);
        body += w.extraChunk;
        // Chunks start on even offsets, and the pad byte is not counted in the size: "abc" states
        // 3 but takes 4 bytes. A reader that skips only the stated size misses the next chunk.
        if (w.extraChunk.size() & 1) body.push_back('\0');
    }
    // Bytes per frame, in whole numbers: stereo 32-bit gives 8. Mono 4-bit gives 4 / 8 = 0, so
    // that spec gets an empty data chunk.
    const int align = w.channels * w.bits / 8;
    if (w.fmt) {
        body += "fmt ";
        le(w.extensible ? 40 : 16, 4);
        // 0xfffe marks the extensible form, which moves the real encoding to the sub-format below.
        le(w.extensible ? 0xfffe : w.format, 2);
        le(w.channels, 2);
        le(w.rate, 4);
        le(w.rate * align, 4);
        le(align, 2);
        le(w.bits, 2);
        if (w.extensible) {
            // 22 counts the valid bits (2), channel mask (4) and sub-format (16). With this 2-byte
            // count and the 16 basic bytes that makes the 40 stated as the chunk size.
            le(22, 2);        // extra bytes
            le(w.bits, 2);    // valid bits
            le(0, 4);         // channel mask
            le(w.format, 2);  // sub-format: the encoding first, then the rest of the GUID
            body.append(14, '\0');
        }
    }
    if (w.data) {
        body += "data";
        le(w.frames * align, 4);
        body.append(std::size_t(w.frames) * align, '\0');
    }
    std::string file = "RIFF";
    // The RIFF size covers "WAVE" and the chunks, but not the 8 bytes of "RIFF" and the size
    // itself.
    std::uint32_t size = std::uint32_t(body.size() + 4);
    for (int i = 0; i < 4; ++i) file.push_back(char((size >> (8 * i)) & 0xff));
    file += "WAVE" + body;
    // cutBytes must not exceed the file size, or the unsigned subtraction wraps round.
    file.resize(file.size() - w.cutBytes);
    return file;
}

TEST(WavHeader, ReadsFormatAndLength) {
    struct Case {
        const char* name;
        WavSpec wav;
        int channels, rate;
        double length;
    };
    // The expected length is frames over rate, whatever the channels and bits: 11025 / 22050 =
    // 0.5.
    const Case cases[] = {
        {"mono 16-bit", WavSpec(1, 1, 8000, 16, 4000), 1, 8000, 0.5},
        {"stereo float", WavSpec(3, 2, 44100, 32, 44100), 2, 44100, 1.0},
        {"extensible PCM", WavSpec(1, 2, 22050, 16, 11025).withExtensible(), 2, 22050, 0.5},
        {"odd chunk first", WavSpec(1, 1, 1000, 8, 250).withChunk("abc"), 1, 1000, 0.25},
    };
    fs::path dir = test::makeTempDir("duskline-wav");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::path f = dir / "a.wav";
        // The temporary stream closes at the end of this statement, so the bytes are on disk
        // before the reader opens the file. Each case overwrites the same file.
        std::ofstream(f, std::ios::binary) << wavBytes(c.wav);
        WavInfo info;
        std::string error;
        ASSERT_TRUE(readWavInfo(f, info, error)) << error;
        EXPECT_EQ(info.channels, c.channels);
        EXPECT_EQ(info.sampleRate, c.rate);
        EXPECT_DOUBLE_EQ(info.length(), c.length);
        // The data chunk is last and nothing is cut, so its end must be the end of the file. This
        // catches an offset that ignores the extra chunk or the longer format chunk.
        EXPECT_EQ(fs::file_size(f), info.dataOffset + info.dataSize);
    }
    fs::remove_all(dir);
}

class AudioClipFiles : public ::testing::Test {
  protected:
    void SetUp() override {
        registerAudioComponents();
        root = test::makeTempDir("duskline-sounds");
    }
    void TearDown() override { fs::remove_all(root); }
    // A name may hold folders: "ui/click" becomes sounds/ui/click.wav, hence the parent
    // directories.
    void put(const std::string& name, const std::string& bytes) {
        fs::path p = root / "sounds" / (name + ".wav");
        fs::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << bytes;
    }
    fs::path root;
};

TEST_F(AudioClipFiles, LoadsByNameAndReportsBadFilesByName) {
    put("ui/click", wavBytes(WavSpec(1, 1, 8000, 16, 800)));
    put("not-riff", "ID3 this is something else entirely");
    put("no-format", wavBytes(WavSpec().withoutFormat()));
    put("no-data", wavBytes(WavSpec().withoutData()));
    put("truncated", wavBytes(WavSpec().cut(100)));
    put("adpcm", wavBytes(WavSpec(2, 1, 8000, 4)));
    put("zero-rate", wavBytes(WavSpec(1, 1, 0)));

    AssetDatabase db(root);
    std::string error;
    auto click = db.load<AudioClip>("ui/click", error);
    ASSERT_TRUE(click) << error;
    EXPECT_FLOAT_EQ(click->length, 0.1f);
    EXPECT_EQ(click->name, "ui/click");
    // The listing gives names from the sounds folder down, in the form load takes, not relative to
    // "ui".
    EXPECT_EQ(db.list(AudioClip::assetKind, "ui"), std::vector<std::string>{"ui/click"});

    struct Case {
        const char* name;
        const char* fragment;
    };
    const Case cases[] = {
        {"missing", "can not open"},
        {"not-riff", "is not a WAV file"},
        {"no-format", "no format chunk"},
        {"no-data", "no data chunk"},
        {"truncated", "\"data\" chunk runs past the end"},
        {"adpcm", "uses encoding 2"},
        {"zero-rate", "impossible format"},
        {"../escape", "bad name"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared so that a message left by the case before can not satisfy the checks.
        error.clear();
        EXPECT_FALSE(db.load<AudioClip>(c.name, error));
        // Searching backwards from position 0 can only match at the start, so this means "begins
        // with".
        EXPECT_EQ(error.rfind(std::string("audio clip \"") + c.name + "\": ", 0), 0u) << error;
        EXPECT_NE(error.find(c.fragment), std::string::npos) << error;
    }
}

// Records what the sources tell the device.
class RecordingBackend : public AudioBackend {
  public:
    std::vector<std::string> calls;
    void play(AudioSource&, const AudioClip& clip, bool oneShot, float) override {
        calls.push_back((oneShot ? "oneShot " : "play ") + clip.name);
    }
    void pause(AudioSource&) override { calls.push_back("pause"); }
    void resume(AudioSource&) override { calls.push_back("resume"); }
    void stop(AudioSource&) override { calls.push_back("stop"); }
    void setPausedAll(bool paused) override { calls.push_back(paused ? "pauseAll" : "resumeAll"); }
    // Counted apart from calls, so that listener updates do not get in the way of tests that
    // compare the whole call list.
    void setListener(const glm::vec3&, const glm::quat&) override { ++listenerUpdates; }
    int listenerUpdates = 0;
};

class AudioSourceTest : public test::RuntimeTest {
  protected:
    void SetUp() override {
        RuntimeTest::SetUp();
        rt->context().setAudioBackend(&backend);
        source = rt->createObject("Speaker")->addComponent<AudioSource>();
        source->clip = clip("shot", 0.5f);
    }
    // A clip made in memory with a name and a length but no samples; the tests here time sounds by
    // that length alone.
    static std::shared_ptr<const AudioClip> clip(const char* name, float length) {
        auto c = std::make_shared<AudioClip>();
        c->name = name;
        c->length = length;
        return c;
    }
    RecordingBackend backend;
    AudioSource* source = nullptr;
};

// The 0.5 s clip lasts 0.5 / |pitch| seconds: 0.25 at pitch 2 or -2, and 1.0 at pitch 0.5. Each
// case looks just before and just after that moment.
TEST_F(AudioSourceTest, PlaysForTheLengthOverThePitchInRealTime) {
    struct Case {
        float pitch, timeScale;
        double stillPlaying, over;  // seconds after play
    };
    const Case cases[] = {
        {1.0f, 1.0f, 0.45, 0.55}, {2.0f, 1.0f, 0.2, 0.3},
        {0.5f, 1.0f, 0.95, 1.05}, {-2.0f, 1.0f, 0.2, 0.3},  // backwards, same speed
        {1.0f, 0.0f, 0.45, 0.55},                           // the paused game does not hold sounds
        {1.0f, 3.0f, 0.45, 0.55},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "pitch " << c.pitch << " scale " << c.timeScale);
        rt->time().timeScale = c.timeScale;
        source->pitch = c.pitch;
        source->play();
        EXPECT_TRUE(source->isPlaying());
        advance(c.stillPlaying);
        EXPECT_TRUE(source->isPlaying());
        advance(c.over - c.stillPlaying);
        EXPECT_FALSE(source->isPlaying());
    }
}

TEST_F(AudioSourceTest, LoopsUntilStoppedAndPlayRestarts) {
    source->loop = true;
    source->play();
    // Three full passes of 0.5 s take 1.5 s, which leaves 0.2 s into the next one.
    advance(1.7);
    EXPECT_TRUE(source->isPlaying());
    EXPECT_NEAR(source->time(), 0.2f, 1e-3f);  // third time round
    source->stop();
    EXPECT_FALSE(source->isPlaying());

    source->loop = false;
    source->play();
    advance(0.3);
    source->play();  // from the start again
    // 0.6 s have passed since the first play, more than the clip's 0.5 s, so it still plays only
    // because the second play started it over.
    advance(0.3);
    EXPECT_TRUE(source->isPlaying());
    EXPECT_NEAR(source->time(), 0.3f, 1e-3f);
}

TEST_F(AudioSourceTest, PausesHoldTheSound) {
    source->play();
    advance(0.3);
    Audio(rt->context()).setPaused(true);
    // Ten times the clip's length, so a pause that let the clock run on would show at once.
    advance(5.0);
    EXPECT_TRUE(source->isPlaying());  // held, not over
    EXPECT_NEAR(source->time(), 0.3f, 1e-3f);
    Audio(rt->context()).setPaused(false);
    // 0.3 s before the pause and 0.15 s now make 0.45 of 0.5 s; the next 0.1 s passes the end.
    advance(0.15);
    EXPECT_TRUE(source->isPlaying());
    advance(0.1);
    EXPECT_FALSE(source->isPlaying());

    // The source's own pause: not playing while paused, the rest afterwards.
    source->play();
    // Leaves 0.1 s to play after the pause: still sounding 0.05 s after unPause, over 0.1 s later.
    advance(0.4);
    source->pause();
    EXPECT_FALSE(source->isPlaying());
    advance(2.0);
    source->unPause();
    EXPECT_TRUE(source->isPlaying());
    advance(0.05);
    EXPECT_TRUE(source->isPlaying());
    advance(0.1);
    EXPECT_FALSE(source->isPlaying());

    // The list is exact: a clip that runs out by itself sends the backend no "stop".
    EXPECT_EQ(backend.calls, (std::vector<std::string>{"play shot", "pauseAll", "resumeAll",
                                                       "play shot", "pause", "resume"}));
}

TEST_F(AudioSourceTest, OneShotsPlayOnTopAndAreRecorded) {
    auto boom = clip("boom", 1.0f);
    advance(0.5);
    // The one-shot runs from 0.5 to 1.5 s and the clip below from 0.7 to 1.2 s. At 1.3 s only the
    // one-shot is left, and at 1.6 s nothing is.
    source->playOneShot(*boom, 0.5f);
    EXPECT_TRUE(source->isPlaying());
    advance(0.2);
    source->play();
    advance(0.6);  // the clip is over, the one-shot is not
    EXPECT_TRUE(source->isPlaying());
    advance(0.3);
    EXPECT_FALSE(source->isPlaying());

    auto shots = Audio(rt->context()).oneShots();
    ASSERT_EQ(shots.size(), 1u);
    EXPECT_EQ(shots[0].clip, "boom");
    EXPECT_EQ(shots[0].source, "Speaker");
    EXPECT_NEAR(shots[0].time, 0.5, 1e-6);
    EXPECT_FLOAT_EQ(shots[0].volume, 0.5f);
    // plays() lists both kinds, while oneShots() above held the one-shot alone.
    EXPECT_EQ(Audio(rt->context()).plays().size(), 2u);  // and the clip's own play

    source->playOneShot(*boom);
    source->stop();  // stops one-shots too
    EXPECT_FALSE(source->isPlaying());
}

TEST_F(AudioSourceTest, PlayOnAwakeAndDeactivationStop) {
    GameObject* radio = rt->createObject("Radio");
    // Inactive while it is set up, so the clip and loop are in place when activation starts the
    // sound.
    radio->setActive(false);
    auto* s = radio->addComponent<AudioSource>();
    s->clip = clip("music", 10.0f);
    s->loop = true;
    EXPECT_FALSE(s->isPlaying());
    radio->setActive(true);
    EXPECT_TRUE(s->isPlaying());
    radio->setActive(false);
    EXPECT_FALSE(s->isPlaying());

    // With this off, activation must stay silent: the loop cut off by the deactivation is not
    // taken up again.
    s->playOnAwake = false;
    radio->setActive(true);
    EXPECT_FALSE(s->isPlaying());
}

TEST_F(AudioSourceTest, ACopyDoesNotTakeOverWhatPlays) {
    // Otherwise the copy could start by itself when it is created, and its silence would say
    // nothing about copied playing state.
    source->playOnAwake = false;
    source->play();
    auto* copy = rt->instantiate(*source->gameObject())->getComponent<AudioSource>();
    EXPECT_TRUE(source->isPlaying());
    EXPECT_FALSE(copy->isPlaying());
    // Same pointer: the two sources share one clip.
    EXPECT_EQ(copy->clip.get(), source->clip.get());
}

TEST_F(AudioSourceTest, ListenerReportsItsPlacementEachFrame) {
    rt->createObject("Camera")->addComponent<AudioListener>();
    frames(3);
    EXPECT_EQ(backend.listenerUpdates, 3);
}

TEST_F(AudioSourceTest, VolumeAndPriorityAreClampedForTheDevice) {
    // The fields take out-of-range values as they are; the limits apply when the effective values
    // are read. Mute gives 0 whatever the volume.
    source->volume = 1.5f;
    source->priority = 300;
    EXPECT_EQ(source->effectiveVolume(), 1.0f);
    EXPECT_EQ(source->effectivePriority(), 256);
    source->mute = true;
    EXPECT_EQ(source->effectiveVolume(), 0.0f);
}

}  // namespace
}  // namespace dusk
