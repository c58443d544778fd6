// Click to sound: the time from a cue's play call to the first audio callback that mixes
// it, plus the length of the buffer that callback fills; the software latency a player
// hears. Measured through whatever output SDL opens (SDL_AUDIODRIVER; the figure depends
// on the driver), both while the device runs and when a play must open it again after
// the silence that closes it, or while the last one is still closing. Prints the median
// and the worst case.
// Usage: bench_clicktosound [plays while running] [plays after a silence]
#include "audio/audiooutput.h"
#include "audio/mediaplayer.h"

#include <QCoreApplication>
#include <QRandomGenerator>

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

std::atomic<bool> armed;
std::atomic<Clock::rep> firstSound;    // when the first callback after arming sounded
std::atomic<unsigned> quietCallbacks;  // callbacks that mixed nothing

void observe(bool sounded, bool)
{
    if (!sounded)
        ++quietCallbacks;
    else if (armed.exchange(false))
        firstSound = Clock::now().time_since_epoch().count();
}

void sleepMs(int ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

template<typename Condition>
bool waitFor(Condition condition)
{
    for (int waited = 0; waited < 10000; ++waited) {
        if (condition())
            return true;
        sleepMs(1);
    }
    return false;
}

// One play, in ms from the call to the first callback that mixed it, plus a buffer.
double measure(MediaPlayer &cue)
{
    firstSound = 0;
    armed = true;
    const Clock::time_point called = Clock::now();
    cue.play();
    if (!waitFor([] { return firstSound != 0; }))
        return -1;
    const Clock::duration toMix = Clock::duration(firstSound.load()) - called.time_since_epoch();
    const double buffer = 1000.0 * AudioOutput::bufferFrames / Mixer::rate;
    return std::chrono::duration<double, std::milli>(toMix).count() + buffer;
}

// Stops the cue, then waits for a callback that mixed nothing, so that no callback still
// under way from before can be taken for the next play's.
bool silence(MediaPlayer &cue)
{
    cue.stop();
    cue.rewind();
    const unsigned quiet = quietCallbacks;
    return waitFor([quiet] { return quietCallbacks != quiet; });
}

bool closed()
{
    const AudioOutput &output = AudioOutput::instance();
    return !output.isRunning() && !output.isClosing();
}

void report(const char *what, std::vector<double> &times)
{
    std::sort(times.begin(), times.end());
    std::printf("%-32s %6zu %9.2f %9.2f %9.2f\n", what, times.size(), times.front(), times[times.size() / 2],
                times.back());
}

}  // namespace

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    const int warmPlays = argc > 1 ? std::atoi(argv[1]) : 300;
    const int coldPlays = argc > 2 ? std::atoi(argv[2]) : 20;

    MediaPlayer cue;
    cue.setFileName(QCoreApplication::applicationDirPath() + "/vink.wav");
    cue.open();
    AudioOutput::instance().setMixObserver(observe);

    // The first play opens the device; it is not counted.
    if (measure(cue) < 0 || !silence(cue)) {
        std::fprintf(stderr, "no audio device runs\n");
        return 1;
    }
    std::printf("driver %s, buffer %d frames = %.2f ms\n", SDL_GetCurrentAudioDriver(), AudioOutput::bufferFrames,
                1000.0 * AudioOutput::bufferFrames / Mixer::rate);

    // While the device runs: a play at a random moment between two callbacks.
    std::vector<double> warm;
    for (int i = 0; i < warmPlays; ++i) {
        sleepMs(QRandomGenerator::global()->bounded(20));
        warm.push_back(measure(cue));
        if (warm.back() < 0 || !silence(cue))
            return 1;
    }

    // After the silence that closes the device: the play opens it again.
    std::vector<double> cold;
    for (int i = 0; i < coldPlays; ++i) {
        if (!waitFor(closed))
            return 1;
        cold.push_back(measure(cue));
        if (cold.back() < 0 || !silence(cue))
            return 1;
    }

    // Just as the last device starts closing, which can take seconds with some drivers;
    // drivers with a single output make the new device wait for it.
    std::vector<double> closing;
    for (int i = 0; i < coldPlays; ++i) {
        if (!waitFor([] { return AudioOutput::instance().isClosing(); }))
            return 1;
        closing.push_back(measure(cue));
        if (closing.back() < 0 || !silence(cue))
            return 1;
    }

    std::printf("%-32s %6s %9s %9s %9s   (ms, play call to first mix + one buffer)\n", "", "plays", "min", "median",
                "max");
    report("device running", warm);
    report("opened after a silence", cold);
    report("opened while the last closes", closing);
    return 0;
}
