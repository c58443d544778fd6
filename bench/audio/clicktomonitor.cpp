// Click to sound at the sound server: from a cue's play call to the moment its first
// sample reaches the default sink's monitor, as read by a record stream of this process
// on the monitor (libpulse, "@DEFAULT_MONITOR@", fragments of 2.7 ms). The server is found
// as the game finds it (no PULSE_SERVER needed). The time a fragment is read is an upper
// bound of its samples' arrival; the server hands the recorder what has arrived in batches,
// so the arrival is at most one batch earlier: the intervals between reads, printed too,
// bound the error.
//
//   bench_clicktomonitor game|floor [plays while running] [plays after a silence] [quiet]
//
// game:  the cue plays through the game's output (MediaPlayer, desktopAudioOutput()),
//        called outside an event loop: a play is brought forward at once.
// floor: a bare libpulse playback stream of the same format and buffer (256 frames),
//        written from its request callback; corked through the silence and uncorked to
//        play, as a client that pauses can do at best.
// "Running" plays come 0-20 ms after the last cue ended at the monitor; those "after a
// silence" 1.5 s after it (longer than the second that pauses or closes the output, and
// shorter than the servers' five seconds before they suspend a sink).
//
// The recorder asks for small fragments, and a server runs its sink as often as its most
// hurried client asks: PipeWire's graph then stays at 256 frames, which a quiet desktop's
// does not. With "quiet" it asks for 1024-frame fragments (PipeWire's default quantum) and
// so holds nothing: the sink runs as the game's stream alone makes it. The reads are then
// that far apart, and bound the error as before.
//
// For the game, the callbacks its output made while running silent after a cue are
// counted too: each is a wake-up that keeping the stream running costs.
#include "audio/audiooutput.h"
#include "audio/desktopaudio.h"
#include "audio/mediaplayer.h"

#include <QCoreApplication>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <pulse/pulseaudio.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr int rate = 48000;
constexpr int cueFrames = rate / 20;  // 50 ms
constexpr qint16 amplitude = 16000;
constexpr int loud = amplitude / 2;

qint16 cueSample(int frame)
{
    return (frame / 50) % 2 ? -amplitude : amplitude;  // a 480 Hz square wave, loud from its first sample
}

double ms(Clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

void sleepMs(int ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// One threaded main loop for the recorder and the floor's stream.
struct Pulse
{
    pa_threaded_mainloop *loop = pa_threaded_mainloop_new();
    pa_context *context = nullptr;

    bool connect()
    {
        context = pa_context_new(pa_threaded_mainloop_get_api(loop), "vormat-bench");
        pa_context_set_state_callback(
                context,
                [](pa_context *, void *loop) {
                    pa_threaded_mainloop_signal(static_cast<pa_threaded_mainloop *>(loop), 0);
                },
                loop);
        if (pa_context_connect(context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
            return false;
        pa_threaded_mainloop_lock(loop);
        pa_threaded_mainloop_start(loop);
        pa_context_state_t state;
        while ((state = pa_context_get_state(context)) != PA_CONTEXT_READY && PA_CONTEXT_IS_GOOD(state))
            pa_threaded_mainloop_wait(loop);
        pa_threaded_mainloop_unlock(loop);
        return state == PA_CONTEXT_READY;
    }

    bool waitReady(pa_stream *stream)
    {
        pa_threaded_mainloop_lock(loop);
        pa_stream_state_t state;
        while ((state = pa_stream_get_state(stream)) != PA_STREAM_READY && PA_STREAM_IS_GOOD(state))
            pa_threaded_mainloop_wait(loop);
        pa_threaded_mainloop_unlock(loop);
        return state == PA_STREAM_READY;
    }
};

void signalLoop(pa_stream *, void *loop)
{
    pa_threaded_mainloop_signal(static_cast<pa_threaded_mainloop *>(loop), 0);
}

const pa_sample_spec sampleFormat = {PA_SAMPLE_S16LE, rate, 1};

// The record stream on the monitor: when the first loud sample after arming was read.
struct Recorder
{
    pa_stream *stream = nullptr;
    std::atomic<bool> armed{false};
    std::atomic<Clock::rep> readAt{0};    // when the fragment holding it was read
    std::atomic<Clock::rep> lastLoud{0};  // when the last loud sample was read
    Clock::time_point lastRead{};
    std::vector<double> intervals;  // between reads, ms

    bool start(Pulse &pulse, int fragmentFrames)
    {
        intervals.reserve(1 << 20);
        pa_threaded_mainloop_lock(pulse.loop);
        stream = pa_stream_new(pulse.context, "monitor", &sampleFormat, nullptr);
        pa_stream_set_state_callback(stream, signalLoop, pulse.loop);
        pa_stream_set_read_callback(
                stream, [](pa_stream *s, size_t, void *self) { static_cast<Recorder *>(self)->read(s); }, this);
        pa_buffer_attr attr;
        std::memset(&attr, 0xff, sizeof attr);
        attr.fragsize = std::uint32_t(fragmentFrames) * sizeof(qint16);
        const bool connected
                = pa_stream_connect_record(stream, "@DEFAULT_MONITOR@", &attr, PA_STREAM_ADJUST_LATENCY) == 0;
        pa_threaded_mainloop_unlock(pulse.loop);
        return connected && pulse.waitReady(stream);
    }

    void read(pa_stream *s)
    {
        const Clock::time_point now = Clock::now();
        if (lastRead != Clock::time_point{} && intervals.size() < intervals.capacity())
            intervals.push_back(ms(now - lastRead));
        lastRead = now;
        const void *data;
        size_t bytes;
        while (pa_stream_peek(s, &data, &bytes) == 0 && bytes > 0) {
            const auto *samples = static_cast<const qint16 *>(data);
            const bool sounds = data && std::any_of(samples, samples + bytes / sizeof(qint16), [](qint16 sample) {
                                    return std::abs(sample) > loud;
                                });
            if (sounds) {
                lastLoud = now.time_since_epoch().count();
                if (armed.exchange(false))
                    readAt = now.time_since_epoch().count();
            }
            pa_stream_drop(s);
        }
    }
};

// The floor: a bare stream that plays the cue from its request callback.
struct FloorStream
{
    Pulse *pulse = nullptr;
    pa_stream *stream = nullptr;
    std::atomic<int> position{cueFrames};  // at cueFrames: silent

    bool start(Pulse &p)
    {
        pulse = &p;
        pa_threaded_mainloop_lock(pulse->loop);
        stream = pa_stream_new(pulse->context, "floor", &sampleFormat, nullptr);
        pa_stream_set_state_callback(stream, signalLoop, pulse->loop);
        pa_stream_set_write_callback(
                stream,
                [](pa_stream *s, size_t bytes, void *self) { static_cast<FloorStream *>(self)->write(s, bytes); },
                this);
        pa_buffer_attr attr;
        std::memset(&attr, 0xff, sizeof attr);
        attr.tlength = 2 * 256 * sizeof(qint16);
        attr.minreq = 256 * sizeof(qint16);
        attr.prebuf = 0;
        const bool connected
                = pa_stream_connect_playback(stream, nullptr, &attr, PA_STREAM_ADJUST_LATENCY, nullptr, nullptr) == 0;
        pa_threaded_mainloop_unlock(pulse->loop);
        return connected && pulse->waitReady(stream);
    }

    void write(pa_stream *s, size_t bytes)
    {
        std::vector<qint16> out(bytes / sizeof(qint16));
        for (qint16 &sample : out) {
            const int at = position;
            sample = at < cueFrames ? cueSample(at) : 0;
            if (at < cueFrames)
                position = at + 1;
        }
        pa_stream_write(s, out.data(), out.size() * sizeof(qint16), nullptr, 0, PA_SEEK_RELATIVE);
    }

    // Corking drops the silence queued, so that the cue is the first thing the stream
    // plays when uncorked. Once the uncork is answered, what the server asked for while
    // corked is written: PipeWire does not ask again, and the cue would never play.
    void cork(bool corked)
    {
        pa_threaded_mainloop_lock(pulse->loop);
        const auto uncorked = [](pa_stream *s, int, void *self) {
            const std::size_t asked = pa_stream_writable_size(s);
            if (asked != std::size_t(-1) && asked > 0)
                static_cast<FloorStream *>(self)->write(s, asked);
        };
        for (pa_operation *op : {pa_stream_cork(stream, corked, corked ? nullptr : +uncorked, this),
                                 corked ? pa_stream_flush(stream, nullptr, nullptr) : nullptr}) {
            if (op)
                pa_operation_unref(op);
        }
        pa_threaded_mainloop_unlock(pulse->loop);
    }

    void play(bool uncork)
    {
        position = 0;
        if (uncork)
            cork(false);
    }
};

bool writeCue(const QString &path)
{
    QByteArray samples;
    for (int i = 0; i < cueFrames; ++i) {
        const qint16 s = cueSample(i);
        samples.append(reinterpret_cast<const char *>(&s), sizeof s);
    }
    auto u32 = [](quint32 v) { return QByteArray(reinterpret_cast<const char *>(&v), 4); };
    auto u16 = [](quint16 v) { return QByteArray(reinterpret_cast<const char *>(&v), 2); };
    const QByteArray file = "RIFF" + u32(36 + samples.size()) + "WAVEfmt " + u32(16) + u16(1) + u16(1) + u32(rate)
                            + u32(rate * 2) + u16(2) + u16(16) + "data" + u32(samples.size()) + samples;
    QFile out(path);
    return out.open(QIODevice::WriteOnly) && out.write(file) == file.size();
}

template<typename Condition>
bool waitFor(Condition condition, int seconds = 10)
{
    for (int waited = 0; waited < seconds * 1000; ++waited) {
        if (condition())
            return true;
        sleepMs(1);
    }
    return false;
}

std::atomic<unsigned> quietCallbacks;  // the game's output's callbacks that mixed nothing

void observe(bool sounded, bool)
{
    if (!sounded)
        ++quietCallbacks;
}

void report(const char *what, std::vector<double> &times)
{
    if (times.empty())
        return;
    std::sort(times.begin(), times.end());
    std::printf("%-14s %5zu %8.2f %8.2f %8.2f %8.2f\n", what, times.size(), times.front(), times[times.size() / 2],
                times[times.size() * 9 / 10], times.back());
}

}  // namespace

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    const bool floor = argc > 1 && std::strcmp(argv[1], "floor") == 0;
    const int runningPlays = argc > 2 ? std::atoi(argv[2]) : 100;
    const int silencePlays = argc > 3 ? std::atoi(argv[3]) : 20;
    const bool quiet = argc > 4 && std::strcmp(argv[4], "quiet") == 0;

    Pulse pulse;
    Recorder recorder;
    if (!pulse.connect() || !recorder.start(pulse, quiet ? 1024 : 128)) {
        std::fprintf(stderr, "no sound server answers, or its monitor cannot be recorded\n");
        return 1;
    }

    QTemporaryDir dir;
    const QString path = dir.filePath("cue.wav");
    MediaPlayer cue(desktopAudioOutput());
    FloorStream bare;
    if (floor) {
        if (!bare.start(pulse)) {
            std::fprintf(stderr, "the floor's stream did not open\n");
            return 1;
        }
    } else {
        if (!dir.isValid() || !writeCue(path))
            return 2;
        cue.setFileName(path);
        cue.open();
        desktopAudioOutput().setMixObserver(observe);
    }

    // One play, in ms from the call to the first sample's arrival at the monitor.
    auto measure = [&](bool afterSilence, std::vector<double> &into) {
        recorder.readAt = 0;
        recorder.armed = true;
        const Clock::time_point called = Clock::now();
        if (floor) {
            bare.play(afterSilence);
        } else {
            cue.stop();
            cue.rewind();
            cue.play();
        }
        if (!waitFor([&] { return recorder.readAt != 0; })) {
            std::fprintf(stderr, "a cue did not reach the monitor within 10 s\n");
            return false;
        }
        into.push_back(ms(Clock::duration(recorder.readAt.load()) - called.time_since_epoch()));
        // The cue has ended at the monitor once 20 ms have passed with nothing loud.
        return waitFor(
                [&] { return ms(Clock::now().time_since_epoch() - Clock::duration(recorder.lastLoud.load())) > 20; });
    };

    std::vector<double> warmup, running, silence;
    double silentCallbacksPerSecond = 0;
    if (!measure(true, warmup)) {  // opens the output; not counted
        std::fprintf(stderr, "the first cue never reached the monitor\n");
        return 1;
    }
    for (int i = 0; i < runningPlays; ++i) {
        sleepMs(QRandomGenerator::global()->bounded(20));
        if (!measure(false, running))
            return 1;
    }
    for (int i = 0; i < silencePlays; ++i) {
        if (floor)
            bare.cork(true);
        const unsigned before = quietCallbacks;
        sleepMs(500);  // the output still runs
        if (i == 0)
            silentCallbacksPerSecond = (quietCallbacks - before) * 2.0;
        sleepMs(1000);
        if (!measure(true, silence))
            return 1;
    }
    pa_threaded_mainloop_lock(pulse.loop);  // the recorder stops here
    std::vector<double> &gaps = recorder.intervals;
    std::sort(gaps.begin(), gaps.end());
    std::printf("reads of the monitor every %.2f ms (median), %.2f ms (99th percentile), %.2f ms (max)\n",
                gaps[gaps.size() / 2], gaps[gaps.size() * 99 / 100], gaps.back());
    std::printf("%-14s %5s %8s %8s %8s %8s   (ms from the play call to the read)\n", "", "plays", "min", "median",
                "90th", "max");
    report("running", running);
    report("after-silence", silence);
    if (!floor && silencePlays > 0)
        std::printf("running silent: %.0f callbacks per second\n", silentCallbacksPerSecond);
    // The process ends without closing anything, as the game does.
    std::fflush(stdout);
    std::_Exit(0);
}
