// The mixer core: voices, each with its own sound and position, summed into one mono stream.
#include "audio/mixer.h"

#include <algorithm>
#include <limits>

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

void Mixer::play(VoiceId id, Clock::time_point now)
{
    std::lock_guard lock(m_mutex);
    if (Voice *voice = find(id)) {
        if (voice->position >= voice->sound->size())
            voice->position = 0;
        voice->due = now;
        voice->playing = true;
    }
}

void Mixer::stop(VoiceId id)
{
    std::lock_guard lock(m_mutex);
    if (Voice *voice = find(id))
        voice->playing = false;
}

void Mixer::rewind(VoiceId id)
{
    std::lock_guard lock(m_mutex);
    if (Voice *voice = find(id)) {
        voice->position = 0;
        voice->playing = false;
    }
}

void Mixer::finishAll()
{
    std::lock_guard lock(m_mutex);
    for (Voice &voice : m_voices) {
        if (voice.playing) {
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
        if (now - voice.due > tooLate) {
            voice.position = voice.sound->size();
            voice.playing = false;
        } else {
            voice.due = now;
        }
    }
    for (int done = 0; done < frames;) {
        const int count = std::min(blockFrames, frames - done);
        std::fill_n(sum, count, 0);
        for (Voice &voice : m_voices) {
            if (!voice.playing)
                continue;
            const Sound &sound = *voice.sound;
            const std::size_t take = std::min<std::size_t>(count, sound.size() - voice.position);
            sounded = true;
            const std::int16_t *from = sound.data() + voice.position;
            for (std::size_t i = 0; i < take; ++i)
                sum[i] += from[i];
            voice.position += take;
            if (voice.position >= sound.size())
                voice.playing = false;
        }
        for (int i = 0; i < count; ++i) {
            out[done + i] = std::int16_t(std::clamp<std::int32_t>(sum[i], std::numeric_limits<std::int16_t>::min(),
                                                                  std::numeric_limits<std::int16_t>::max()));
        }
        done += count;
    }
    return sounded;
}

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
