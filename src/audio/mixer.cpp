// The mixer core: voices, each with its own sound and position, summed into one mono stream.
#include "audio/mixer.h"

#include <algorithm>
#include <limits>

// Keeps the voices in a vector and finds them by an id from a counter that only goes up, so the id
// of a removed voice is not handed out again. Control calls only set a voice's flag and position;
// mix reads them, moves the position on and clears the flag at the end of the sound, which is how
// isPlaying turns false by itself. The public methods lock the mutex and the private find does
// not. As the mutex is not recursive, no public method may call another.
Mixer::VoiceId Mixer::add(std::shared_ptr<const Sound> sound)
{
    std::lock_guard lock(m_mutex);
    const VoiceId id = m_nextId++;
    m_voices.push_back(Voice{id, std::move(sound)});
    return id;
}

void Mixer::remove(VoiceId id)
{
    std::shared_ptr<const Sound> released;  // freed after the lock is let go
    std::lock_guard lock(m_mutex);
    if (Voice *voice = find(id)) {
        released = std::move(voice->sound);
        m_voices.erase(m_voices.begin() + (voice - m_voices.data()));
    }
}

void Mixer::play(VoiceId id, Clock::time_point now, Clock::duration lateAfter)
{
    std::lock_guard lock(m_mutex);
    if (Voice *voice = find(id)) {
        if (voice->position >= voice->sound->size())
            voice->position = 0;
        voice->due = now;
        voice->lateAfter = lateAfter;
        voice->playing = true;
    }
}

bool Mixer::takeBack(Voice &voice)
{
    if (voice.clear)
        return false;
    std::fill(voice.recent.begin(), voice.recent.end(), std::int16_t(0));
    voice.clear = true;
    return true;
}

// A voice that has played to its end, or was stopped before, is done with: what of it
// may still be queued is the end of a cue, heard as it was.
bool Mixer::stop(VoiceId id)
{
    std::lock_guard lock(m_mutex);
    Voice *voice = find(id);
    if (!voice || !voice->playing)
        return false;
    voice->playing = false;
    return takeBack(*voice);
}

bool Mixer::rewind(VoiceId id)
{
    std::lock_guard lock(m_mutex);
    Voice *voice = find(id);
    if (!voice)
        return false;
    voice->position = 0;
    if (!voice->playing)
        return false;
    voice->playing = false;
    return takeBack(*voice);
}

void Mixer::finishAll()
{
    std::lock_guard lock(m_mutex);
    for (Voice &voice : m_voices) {
        if (voice.playing) {
            // At the end rather than merely stopped, so that the next play starts over.
            voice.position = voice.sound->size();
            voice.playing = false;
        }
    }
}

bool Mixer::isPlaying(VoiceId id) const
{
    std::lock_guard lock(m_mutex);
    const Voice *voice = find(id);
    return voice && voice->playing;
}

std::int64_t Mixer::position(VoiceId id) const
{
    std::lock_guard lock(m_mutex);
    const Voice *voice = find(id);
    return voice ? std::int64_t(voice->position) : 0;
}

std::int64_t Mixer::length(VoiceId id) const
{
    std::lock_guard lock(m_mutex);
    const Voice *voice = find(id);
    return voice ? std::int64_t(voice->sound->size()) : 0;
}

bool Mixer::anyPlaying() const
{
    std::lock_guard lock(m_mutex);
    return std::any_of(m_voices.begin(), m_voices.end(), [](const Voice &voice) { return voice.playing; });
}

bool Mixer::mix(std::int16_t *out, int frames, Clock::time_point now)
{
    // Summed in 32 bits a block at a time, so that overlapping voices clip once, at the end.
    constexpr int blockFrames = 256;
    std::int32_t sum[blockFrames];
    bool sounded = false;

    std::lock_guard lock(m_mutex);
    for (Voice &voice : m_voices) {
        if (!voice.playing)
            continue;
        if (now - voice.due > voice.lateAfter) {
            voice.position = voice.sound->size();
            voice.playing = false;
        } else {
            voice.due = now;
        }
    }
    for (int done = 0; done < frames;) {
        const int count = std::min(blockFrames, frames - done);
        const std::int64_t first = m_mixed + done;
        std::fill_n(sum, count, 0);
        for (Voice &voice : m_voices) {
            // What the voice puts into these frames, kept where each frame's place is;
            // once it has been quiet for historyFrames, all it kept is zero.
            std::size_t take = 0;
            if (voice.playing) {
                const Sound &sound = *voice.sound;
                take = std::min<std::size_t>(count, sound.size() - voice.position);
                sounded = true;
                const std::int16_t *from = sound.data() + voice.position;
                for (std::size_t i = 0; i < take; ++i) {
                    sum[i] += from[i];
                    voice.recent[std::size_t((first + std::int64_t(i)) % historyFrames)] = from[i];
                }
                voice.position += take;
                if (voice.position >= sound.size())
                    voice.playing = false;
                voice.clear = false;
                voice.soundedUntil = first + std::int64_t(take);
            }
            if (!voice.clear) {
                for (std::size_t i = take; i < std::size_t(count); ++i)
                    voice.recent[std::size_t((first + std::int64_t(i)) % historyFrames)] = 0;
                voice.clear = first + count - voice.soundedUntil >= historyFrames;
            }
        }
        for (int i = 0; i < count; ++i) {
            out[done + i] = std::int16_t(std::clamp<std::int32_t>(sum[i], std::numeric_limits<std::int16_t>::min(),
                                                                  std::numeric_limits<std::int16_t>::max()));
        }
        done += count;
    }
    m_mixed += frames;
    return sounded;
}

bool Mixer::again(std::int16_t *out, int frames) const
{
    std::lock_guard lock(m_mutex);
    const std::int64_t first = m_mixed - std::min(frames, historyFrames);
    for (int i = 0; i < frames; ++i) {
        const std::int64_t frame = first + i;
        std::int32_t sum = 0;
        if (frame >= 0 && i < historyFrames) {
            const std::size_t place = std::size_t(frame % historyFrames);
            for (const Voice &voice : m_voices) {
                if (!voice.clear)
                    sum += voice.recent[place];
            }
        }
        out[i] = std::int16_t(std::clamp<std::int32_t>(sum, std::numeric_limits<std::int16_t>::min(),
                                                       std::numeric_limits<std::int16_t>::max()));
    }
    return std::any_of(m_voices.begin(), m_voices.end(),
                       [first](const Voice &voice) { return !voice.clear && voice.soundedUntil > first; });
}

// The caller must hold the lock for as long as it uses the pointer, since add and remove can move
// the voices.
Mixer::Voice *Mixer::find(VoiceId id)
{
    for (Voice &voice : m_voices) {
        if (voice.id == id)
            return &voice;
    }
    return nullptr;
}

const Mixer::Voice *Mixer::find(VoiceId id) const
{
    return const_cast<Mixer *>(this)->find(id);
}
