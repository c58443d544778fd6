// The whole open path of a cue, from the bytes of a would-be wave file to a few buffers
// mixed, checked as it goes.
#include "cuepath.h"

#include "wavecheck.h"
#include "wavedecoder.h"

#include "audio/mixer.h"
#include "platform/error.h"

#include <algorithm>
#include <array>
#include <limits>

namespace {

constexpr int bufferFrames = 256;
using Buffer = std::array<std::int16_t, bufferFrames>;
// The clock stands still: every buffer is mixed the moment its play is asked.
constexpr Mixer::Clock::time_point now{};

// What mixing a buffer must give: the voices' samples from their positions, summed
// and clipped once.
bool mixedAsExpected(const Buffer &out, const Sound &sound, std::initializer_list<std::size_t> positions)
{
    for (std::size_t i = 0; i < out.size(); ++i) {
        std::int32_t sum = 0;
        for (std::size_t at : positions) {
            if (at + i < sound.size())
                sum += sound[at + i];
        }
        sum = std::clamp<std::int32_t>(sum, std::numeric_limits<std::int16_t>::min(),
                                       std::numeric_limits<std::int16_t>::max());
        if (out[i] != sum)
            return false;
    }
    return true;
}

// Plays the sound as the game plays a cue: play, stop, play on, a second voice over
// it, rewind. Returns the first thing that went wrong, or nothing.
std::string play(const std::shared_ptr<const Sound> &sound)
{
    const std::size_t length = sound->size();
    Mixer mixer;
    const Mixer::VoiceId first = mixer.add(sound);
    Buffer out;

    mixer.play(first, now);
    std::size_t at = 0;
    for (int buffer = 0; buffer < 3; ++buffer) {
        const bool sounded = mixer.mix(out.data(), bufferFrames, now);
        if (sounded != (at < length))
            return "mix reported sound wrongly";
        if (!mixedAsExpected(out, *sound, {at}))
            return "one voice mixed wrongly";
        at = std::min(length, at + bufferFrames);
        if (mixer.position(first) != std::int64_t(at) || mixer.isPlaying(first) != (at < length))
            return "the voice moved on wrongly";
    }

    mixer.stop(first);
    if (mixer.mix(out.data(), bufferFrames, now) || mixer.position(first) != std::int64_t(at))
        return "a stopped voice moved";

    const Mixer::VoiceId second = mixer.add(sound);
    mixer.play(first, now);  // at its end it starts over, else it carries on
    mixer.play(second, now);
    const std::size_t firstAt = at == length ? 0 : at;
    mixer.mix(out.data(), bufferFrames, now);
    if (!mixedAsExpected(out, *sound, {firstAt, 0}))
        return "two voices mixed wrongly";

    mixer.rewind(first);
    if (mixer.position(first) != 0 || mixer.isPlaying(first))
        return "rewind left the voice moving";
    mixer.remove(first);
    mixer.remove(second);
    if (mixer.anyPlaying() || mixer.mix(out.data(), bufferFrames, now))
        return "removed voices still sound";
    return {};
}

}  // namespace

CueRun runCue(std::span<const unsigned char> bytes)
{
    CueRun run;
    std::shared_ptr<const Sound> sound;
    try {
        sound = decodeWave(bytes, QStringLiteral("cue.wav"));
    } catch (const PlatformError &error) {
        run.refusal = error.what();
        if (run.refusal.empty())
            run.broken = "refused without a reason";
        return run;
    }
    run.opened = true;
    if (!sound || sound->empty())
        run.broken = "opened with no sound";
    else if (sound->size() > std::size_t(maxCueSeconds) * Mixer::rate)
        run.broken = "longer than a cue may be";
    else
        run.broken = play(sound);
    return run;
}
