// The mixer core: voices, each with its own sound and position, summed into one mono stream.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

// A decoded sound in the mixer's format: mono, signed 16-bit, Mixer::rate frames a second.
using Sound = std::vector<std::int16_t>;

// The game's calls come from the GUI thread, mix() from the audio thread, and finishAll()
// and anyPlaying() from the output's threads as well: one mutex guards the voices and is
// held only for the length of a call. Calls for a voice that is not there do nothing,
// and it reads as stopped and empty.
//
// A voice that waits longer than tooLate to be mixed, from its last play or its last
// mix, counts as played instead: a device that stopped calling back (its sound server
// stopped, say) would otherwise sound it, or the rest of it, when it wakes, and a
// game's cue heard seconds late is worse than none. A sink waking from suspend, or
// starting anew, keeps a device waiting for up to about two seconds: that wait is
// heard through.
class Mixer
{
public:
    static constexpr int rate = 48000;
    using VoiceId = int;
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::milliseconds tooLate{3000};

    // A new voice stands at the start of its sound, stopped.
    VoiceId add(std::shared_ptr<const Sound> sound);
    // The sound is released after the lock, so the audio thread never waits on freeing it.
    void remove(VoiceId id);

    // A voice at its end starts again from the start; one that is playing carries on.
    // now: when it was asked to play.
    void play(VoiceId id, Clock::time_point now);
    void stop(VoiceId id);
    void rewind(VoiceId id);
    // Every playing voice jumps to its end and stops: what there is no device to play
    // counts as played.
    void finishAll();

    bool isPlaying(VoiceId id) const;
    std::int64_t position(VoiceId id) const;
    std::int64_t length(VoiceId id) const;
    bool anyPlaying() const;

    // Sums the playing voices into out, clipped, and moves them on by the frames mixed;
    // those too late by now count as played. Returns whether any voice sounded.
    // Allocates and frees nothing.
    bool mix(std::int16_t *out, int frames, Clock::time_point now);

private:
    struct Voice
    {
        VoiceId id;
        std::shared_ptr<const Sound> sound;
        std::size_t position = 0;
        bool playing = false;
        Clock::time_point due{};  // when it was last asked to play, or last mixed
    };
    Voice *find(VoiceId id);
    const Voice *find(VoiceId id) const;

    mutable std::mutex m_mutex;
    std::vector<Voice> m_voices;
    VoiceId m_nextId = 1;
};
