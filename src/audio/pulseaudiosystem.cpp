// The audio system over the desktop's sound server, through libpulse's asynchronous
// API on a threaded main loop of its own: every call to the server is made under the
// loop's lock, and the loop's thread calls back with that lock held, so the lock is the
// devices' lock.
#include "pulseaudiosystem.h"

#include "pulselibrary.h"

#include "audio/mixer.h"

#include <algorithm>
#include <array>
#include <limits>

namespace {

// A server that has not answered by then cannot play just now; it is tried again on a
// later open.
constexpr pa_usec_t answerWithin = 1'000'000;

constexpr std::size_t frameBytes = sizeof(std::int16_t);

// The most a play brought forward, or a stop, rewrites of what is queued.
constexpr int rewriteFrames = AudioSystem::historyFrames;

class MainloopLock
{
public:
    MainloopLock(const PulseLibrary &pa, pa_threaded_mainloop *mainloop)
        : m_pa(pa)
        , m_mainloop(mainloop)
    {
        m_pa.threaded_mainloop_lock(m_mainloop);
    }
    ~MainloopLock() { m_pa.threaded_mainloop_unlock(m_mainloop); }
    MainloopLock(const MainloopLock &) = delete;
    MainloopLock &operator=(const MainloopLock &) = delete;

private:
    const PulseLibrary &m_pa;
    pa_threaded_mainloop *m_mainloop;
};

// What the server files the stream under, so that it remembers its volume.
pa_proplist *properties(const PulseLibrary &pa)
{
    pa_proplist *list = pa.proplist_new();
    pa.proplist_sets(list, PA_PROP_APPLICATION_NAME, "Vormat");
    pa.proplist_sets(list, PA_PROP_MEDIA_NAME, "Vormat");
    pa.proplist_sets(list, PA_PROP_MEDIA_ROLE, "game");
    return list;
}

}  // namespace

// One device: a playback stream and its connection. Everything here is touched only
// under the main loop's lock.
struct PulseAudioSystem::Stream
{
    Stream(const PulseLibrary &pa, pa_threaded_mainloop *mainloop, Source &source)
        : pa(pa)
        , mainloop(mainloop)
        , source(source)
    {
    }
    // Leaves nothing that could call back.
    ~Stream()
    {
        if (stream) {
            pa.stream_set_write_callback(stream, nullptr, nullptr);
            pa.stream_set_state_callback(stream, nullptr, nullptr);
            pa.stream_disconnect(stream);
            pa.stream_unref(stream);
        }
        if (context) {
            pa.context_set_state_callback(context, nullptr, nullptr);
            pa.context_disconnect(context);
            pa.context_unref(context);
        }
    }
    Stream(const Stream &) = delete;
    Stream &operator=(const Stream &) = delete;

    static void contextChanged(pa_context *context, void *stream);
    static void streamChanged(pa_stream *stream, void *userdata);
    static void writeRequested(pa_stream *stream, std::size_t bytes, void *userdata);
    static void timedOut(pa_mainloop_api *, pa_time_event *, const struct timeval *, void *stream);
    // The server's answer to an operation on the stream: then the next step.
    template<void (Stream::*next)()>
    static void answered(pa_stream *stream, int success, void *userdata);
    void write(std::size_t bytes);
    void writeAsked();
    int queued() const;
    void rewriteQueuedSilence();
    void rewriteQueue();
    void fill(std::int16_t *buffer, int frames);
    void fail();
    void done(pa_operation *operation) const
    {
        if (operation)
            pa.operation_unref(operation);
    }

    const PulseLibrary &pa;
    pa_threaded_mainloop *const mainloop;
    Source &source;
    pa_context *context = nullptr;
    pa_stream *stream = nullptr;
    bool opened = false;  // handed out by open; its loss is then the source's to hear
    bool corked = true;
    bool gone = false;                    // failed, lost, or the server did not answer in time
    bool reached = false;                 // a server took the connection and began to answer
    bool late = false;                    // the server did not answer in time
    int queuedFrames = 2 * bufferFrames;  // the most the server keeps queued, as granted
                                          // (where its timing is not known)
    int framesSinceSound = 0;             // written since the last buffer that sounded
    // Of what was written last, how much the source would fill again as it was written:
    // none of what a play brought forward moved.
    int alignedFrames = 0;
    // The sound written since the last silence, while it is short enough to be written
    // again, earlier: a play that a request filled before it could be brought forward.
    std::array<std::int16_t, rewriteFrames> recentSound{};
    int recentFrames = 0;   // -1: longer than recentSound holds
    int silenceBefore = 0;  // the silence written just before it
};

void PulseAudioSystem::Stream::fail()
{
    if (gone)
        return;
    gone = true;
    if (opened)
        source.lost();
}

void PulseAudioSystem::Stream::contextChanged(pa_context *context, void *userdata)
{
    auto *self = static_cast<Stream *>(userdata);
    const pa_context_state_t state = self->pa.context_get_state(context);
    if (state == PA_CONTEXT_AUTHORIZING)
        self->reached = true;
    if (!PA_CONTEXT_IS_GOOD(state))
        self->fail();
    self->pa.threaded_mainloop_signal(self->mainloop, 0);
}

void PulseAudioSystem::Stream::streamChanged(pa_stream *stream, void *userdata)
{
    auto *self = static_cast<Stream *>(userdata);
    if (!PA_STREAM_IS_GOOD(self->pa.stream_get_state(stream)))
        self->fail();
    self->pa.threaded_mainloop_signal(self->mainloop, 0);
}

void PulseAudioSystem::Stream::timedOut(pa_mainloop_api *, pa_time_event *, const struct timeval *, void *userdata)
{
    auto *self = static_cast<Stream *>(userdata);
    self->late = true;
    self->fail();
    self->pa.threaded_mainloop_signal(self->mainloop, 0);
}

void PulseAudioSystem::Stream::writeRequested(pa_stream *, std::size_t bytes, void *userdata)
{
    static_cast<Stream *>(userdata)->write(bytes);
}

// A server refuses an operation on a stream only where it no longer has the stream:
// one it ended without a word that reached us (PipeWire, killing a paused stream,
// does not always send one). The stream is lost then.
template<void (PulseAudioSystem::Stream::*next)()>
void PulseAudioSystem::Stream::answered(pa_stream *, int success, void *userdata)
{
    auto *self = static_cast<Stream *>(userdata);
    if (success)
        (self->*next)();
    else
        self->fail();
}

void PulseAudioSystem::Stream::fill(std::int16_t *buffer, int frames)
{
    alignedFrames = std::min(alignedFrames + frames, rewriteFrames);
    if (!source.fill(buffer, frames)) {
        framesSinceSound += frames;
        return;
    }
    if (framesSinceSound > 0) {
        silenceBefore = framesSinceSound;
        recentFrames = 0;
    }
    framesSinceSound = 0;
    if (recentFrames >= 0 && recentFrames + frames <= rewriteFrames) {
        std::copy(buffer, buffer + frames, recentSound.begin() + recentFrames);
        recentFrames += frames;
    } else {
        recentFrames = -1;
    }
}

// Fills what the server asks for a buffer at a time, as the output counts its silence in
// buffers. Nothing is filled while corked: what the server asked for then is filled on
// resume.
void PulseAudioSystem::Stream::write(std::size_t bytes)
{
    std::int16_t buffer[bufferFrames];
    while (!corked && !gone && bytes >= frameBytes) {
        const int frames = int(std::min<std::size_t>(bufferFrames, bytes / frameBytes));
        fill(buffer, frames);
        // Paused by that fill, on a buffer of silence: none of it needs playing.
        if (corked || gone)
            return;
        if (pa.stream_write(stream, buffer, std::size_t(frames) * frameBytes, nullptr, 0, PA_SEEK_RELATIVE) < 0)
            return;
        bytes -= std::size_t(frames) * frameBytes;
    }
}

// What the server asked for while the stream was corked.
void PulseAudioSystem::Stream::writeAsked()
{
    if (corked || gone)
        return;
    const std::size_t asked = pa.stream_writable_size(stream);
    if (asked != std::size_t(-1))
        write(asked);
}

// What the server has queued ahead of its read index, as its answer to the timing
// request tells, is sound and silence in the order they were written. The play is
// brought forward over the silence queued last, which the source fills again, from the
// end of the sound before it on: the server plays it next (PulseAudio rewinds its sink
// for it), instead of after that silence. Where a request has already filled the play
// behind silence, that sound is written again at the start of the silence, and the
// source fills on after it. The queue stays as long, so the server asks for the rest as
// before.
// What the server has queued ahead of its read index, as its answer to the timing
// request tells, or as much as it was granted.
int PulseAudioSystem::Stream::queued() const
{
    if (const pa_timing_info *timing = pa.stream_get_timing_info(stream);
        timing && !timing->read_index_corrupt && !timing->write_index_corrupt)
        return int(std::clamp<std::int64_t>((timing->write_index - timing->read_index) / std::int64_t(frameBytes), 0,
                                            std::numeric_limits<int>::max()));
    return queuedFrames;
}

void PulseAudioSystem::Stream::rewriteQueuedSilence()
{
    if (corked || gone)
        return;
    const int queued = this->queued();
    // Written again first: the play's sound already queued behind silence.
    const int again = framesSinceSound == 0 && recentFrames > 0 ? recentFrames : 0;
    const int silent = again > 0 ? std::min(silenceBefore, queued - again) : std::min(framesSinceSound, queued);
    if (silent <= 0)
        return;
    std::int16_t buffer[rewriteFrames];
    std::copy(recentSound.begin(), recentSound.begin() + again, buffer);
    silenceBefore = 0;  // none is queued before this sound any more
    const int frames = std::min(again + silent, rewriteFrames);
    for (int done = again; done < frames; done += bufferFrames) {
        fill(buffer + done, std::min(bufferFrames, frames - done));
        if (corked || gone)
            return;
    }
    // What stands before it was moved, or is no longer where the source filled it.
    alignedFrames = frames;
    const std::int64_t soundAhead = std::int64_t(queued - again - silent) * std::int64_t(frameBytes);
    pa.stream_write(stream, buffer, std::size_t(frames) * frameBytes, nullptr, soundAhead, PA_SEEK_RELATIVE_ON_READ);
}

// A stop: what the server has queued and not yet played is written again as the source
// gives it again, without the cue stopped since, as far as it stands where the source
// filled it. The queue stays as long, and what follows it is filled as before. Where
// nothing but the stopped cue was queued, what plays now (the outcome cue that the same
// handler played) is brought forward over it instead, in the same write: a second
// rewrite just after would wait for the sink's next block.
void PulseAudioSystem::Stream::rewriteQueue()
{
    if (corked || gone)
        return;
    const int queued = this->queued();
    const int frames = std::min(queued, alignedFrames);
    if (frames <= 0)
        return;
    std::int16_t buffer[rewriteFrames];
    if (!source.again(buffer, frames)) {
        framesSinceSound = std::max(framesSinceSound, frames);
        rewriteQueuedSilence();
        return;
    }
    // Sound goes on to the end of the queue: what comes next is written after it.
    framesSinceSound = 0;
    recentFrames = -1;
    const std::int64_t ahead = std::int64_t(queued - frames) * std::int64_t(frameBytes);
    pa.stream_write(stream, buffer, std::size_t(frames) * frameBytes, nullptr, ahead, PA_SEEK_RELATIVE_ON_READ);
}

PulseAudioSystem::PulseAudioSystem() = default;
PulseAudioSystem::~PulseAudioSystem() = default;

AudioSystem::DeviceId PulseAudioSystem::open(Source &source)
{
    m_presentAtLastOpen = false;
    const PulseLibrary *pa = PulseLibrary::get();
    if (!pa)
        return 0;
    if (!m_mainloop) {
        pa_threaded_mainloop *mainloop = pa->threaded_mainloop_new();
        if (!mainloop)
            return 0;
        if (pa->threaded_mainloop_start(mainloop) < 0) {
            pa->threaded_mainloop_free(mainloop);
            return 0;
        }
        m_mainloop = mainloop;
    }

    MainloopLock lock(*pa, m_mainloop);
    auto stream = std::make_unique<Stream>(*pa, m_mainloop, source);
    pa_mainloop_api *const api = pa->threaded_mainloop_get_api(m_mainloop);
    pa_proplist *const list = properties(*pa);
    stream->context = pa->context_new_with_proplist(api, "Vormat", list);
    if (!stream->context) {
        pa->proplist_free(list);
        return 0;
    }
    pa->context_set_state_callback(stream->context, &Stream::contextChanged, stream.get());
    // The default server (PULSE_SERVER, the session's, the user's socket); none is
    // started for us.
    if (pa->context_connect(stream->context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
        pa->proplist_free(list);
        return 0;
    }
    pa_time_event *const deadline = pa->context_rttime_new(stream->context, pa->rtclock_now() + answerWithin,
                                                           &Stream::timedOut, stream.get());
    while (!stream->gone && pa->context_get_state(stream->context) != PA_CONTEXT_READY)
        pa->threaded_mainloop_wait(m_mainloop);

    if (!stream->gone) {
        // Mono at the mixer's rate, asked for a buffer at a time and kept two buffers
        // ahead: a play is heard within about 15 ms. Playback starts, and starts again
        // after an underrun, once the two buffers are there, so nothing written is skipped.
        const pa_sample_spec sampleFormat{PA_SAMPLE_S16NE, Mixer::rate, 1};
        const std::uint32_t bufferBytes = bufferFrames * frameBytes;
        pa_buffer_attr attributes{};
        attributes.maxlength = std::uint32_t(-1);
        attributes.tlength = 2 * bufferBytes;
        attributes.prebuf = std::uint32_t(-1);
        attributes.minreq = bufferBytes;
        attributes.fragsize = std::uint32_t(-1);
        stream->stream = pa->stream_new_with_proplist(stream->context, "Vormat", &sampleFormat, nullptr, list);
        if (stream->stream) {
            pa->stream_set_state_callback(stream->stream, &Stream::streamChanged, stream.get());
            pa->stream_set_write_callback(stream->stream, &Stream::writeRequested, stream.get());
            const auto flags = pa_stream_flags_t(PA_STREAM_START_CORKED | PA_STREAM_ADJUST_LATENCY);
            if (pa->stream_connect_playback(stream->stream, nullptr, &attributes, flags, nullptr, nullptr) < 0)
                stream->gone = true;
            while (!stream->gone && pa->stream_get_state(stream->stream) != PA_STREAM_READY)
                pa->threaded_mainloop_wait(m_mainloop);
        } else {
            stream->gone = true;
        }
    }
    pa->proplist_free(list);
    if (deadline)
        api->time_free(deadline);
    m_presentAtLastOpen = stream->reached || stream->late;
    if (stream->gone)
        return 0;

    if (const pa_buffer_attr *granted = pa->stream_get_buffer_attr(stream->stream))
        stream->queuedFrames = std::max(1, int(granted->tlength / frameBytes));
    stream->opened = true;
    const DeviceId id = m_nextId++;
    m_streams.emplace(id, std::move(stream));
    return id;
}

PulseAudioSystem::Stream *PulseAudioSystem::find(DeviceId device) const
{
    const auto it = m_streams.find(device);
    return it == m_streams.end() ? nullptr : it->second.get();
}

// What the server asked for while the stream was corked is filled once it has answered
// the uncork: a server that does not answer (stopped, say) is sent nothing it would play
// late when it wakes, and the mixer drops what has waited too long by then.
void PulseAudioSystem::resume(DeviceId device)
{
    const PulseLibrary &pa = *PulseLibrary::get();
    MainloopLock lock(pa, m_mainloop);
    Stream *const stream = find(device);
    if (!stream || stream->gone || !stream->corked)
        return;
    stream->corked = false;
    stream->done(pa.stream_cork(stream->stream, 0, &Stream::answered<&Stream::writeAsked>, stream));
}

// Once the server has answered, for the same reason as a resume.
void PulseAudioSystem::bringForward(DeviceId device)
{
    const PulseLibrary &pa = *PulseLibrary::get();
    MainloopLock lock(pa, m_mainloop);
    Stream *const stream = find(device);
    if (!stream || stream->gone || stream->corked)
        return;
    stream->done(
            pa.stream_update_timing_info(stream->stream, &Stream::answered<&Stream::rewriteQueuedSilence>, stream));
}

// Once the server has answered, for the same reason as a resume.
void PulseAudioSystem::withdraw(DeviceId device)
{
    const PulseLibrary &pa = *PulseLibrary::get();
    MainloopLock lock(pa, m_mainloop);
    Stream *const stream = find(device);
    if (!stream || stream->gone || stream->corked)
        return;
    stream->done(pa.stream_update_timing_info(stream->stream, &Stream::answered<&Stream::rewriteQueue>, stream));
}

// From the source's fill, so under the lock already.
void PulseAudioSystem::pause(DeviceId device)
{
    Stream *const stream = find(device);
    if (!stream || stream->gone)
        return;
    stream->corked = true;
    const PulseLibrary &pa = stream->pa;
    stream->done(pa.stream_cork(stream->stream, 1, nullptr, nullptr));
    // What is queued is silence: dropped, so that a resume is heard at once.
    stream->done(pa.stream_flush(stream->stream, nullptr, nullptr));
    stream->alignedFrames = 0;
}

void PulseAudioSystem::close(DeviceId device)
{
    MainloopLock lock(*PulseLibrary::get(), m_mainloop);
    m_streams.erase(device);
}

// From the source's fill, so under the lock already.
bool PulseAudioSystem::lost(DeviceId device)
{
    const Stream *const stream = find(device);
    return !stream || stream->gone;
}
