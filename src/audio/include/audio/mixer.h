// The mixer core: voices, each with its own sound and position, summed into one mono stream.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

// A decoded sound in the mixer's format: mono, signed 16-bit, Mixer::rate frames a second.
using Sound = std::vector<std::int16_t>;

// The game's calls come from the GUI thread, mix() and again() from the audio thread,
// and finishAll() and anyPlaying() from the output's threads as well: one mutex guards
// the voices and is held only for the length of a call. Calls for a voice that is not
// there do nothing, and it reads as stopped and empty.
//
// A voice that waits longer than its play allows to be mixed, from that play or from its
// last mix, counts as played instead: a device that stopped calling back (its sound
// server stopped, say) would otherwise sound it, or the rest of it, when it wakes, and a
// game's cue heard seconds late is worse than none. How long a play may wait is the
// caller's to say, from what the cue answers (AudioOutput).
//
// What each voice put into the last historyFrames mixed is kept, so that a device can
// write what it has queued again without a voice stopped since (again()).
class Mixer
{
public:
    static constexpr int rate = 48000;
    using VoiceId = int;
    using Clock = std::chrono::steady_clock;
    // A sink waking from suspend, or starting anew, keeps a device waiting for up to
    // about two seconds: a play that may wait that long is heard through it.
    static constexpr std::chrono::milliseconds waitsForASink{3000};
    // 43 ms, as much as a device may ask again for (audiosystem.h).
    static constexpr int historyFrames = 2048;

    // A new voice stands at the start of its sound, stopped.
    VoiceId add(std::shared_ptr<const Sound> sound);
    // The sound is released after the lock, so the audio thread never waits on freeing it.
    void remove(VoiceId id);

    // A voice at its end starts again from the start; one that is playing carries on.
    // now: when it was asked to play; lateAfter: how long it may wait to be mixed.
    void play(VoiceId id, Clock::time_point now, Clock::duration lateAfter = waitsForASink);
    // Both take back what a playing voice put into the frames mixed so far, so that
    // again() leaves it out, and return whether there was any.
    bool stop(VoiceId id);
    bool rewind(VoiceId id);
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
    // The last frames mixed (at most historyFrames), summed again from what each voice
    // put into them but for the voices stopped or rewound since. Returns whether any
    // voice sounded in them. Moves no voice; allocates and frees nothing.
    bool again(std::int16_t *out, int frames) const;

private:
    struct Voice
    {
        VoiceId id;
        std::shared_ptr<const Sound> sound;
        std::size_t position = 0;
        bool playing = false;
        Clock::time_point due{};  // when it was last asked to play, or last mixed
        Clock::duration lateAfter{};
        // What it put into the last historyFrames mixed, at each frame's place in the
        // ring (the frame's count modulo historyFrames); all zero where clear.
        std::vector<std::int16_t> recent = std::vector<std::int16_t>(historyFrames);
        bool clear = true;
        std::int64_t soundedUntil = 0;  // the count of the frame after its last one mixed
    };
    Voice *find(VoiceId id);
    const Voice *find(VoiceId id) const;
    static bool takeBack(Voice &voice);

    mutable std::mutex m_mutex;
    std::vector<Voice> m_voices;
    VoiceId m_nextId = 1;
    std::int64_t m_mixed = 0;  // frames mixed so far
};
