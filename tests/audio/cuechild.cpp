// Plays a cue each time a line "play" comes in on standard input, and ends at the end
// of the input; tst_soundserver drives it while it starts and kills a sound server.
// Every line is echoed once handled; a line "state" is answered with the output's
// state first (closed, opening, running or paused), and whether the cue still plays.
// A line "chain N" plays the cue N times, each again as soon as the last is mixed to
// its end, while its tail is still on its way to the sink.
#include "audio/audiooutput.h"
#include "audio/desktopaudio.h"
#include "audio/mediaplayer.h"
#include "platform/error.h"
#include "wavefixtures.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <iostream>
#include <mutex>
#include <string>

namespace {
// Each buffer the output mixes wakes whoever waits for a cue to be mixed to its end. A
// cue counted as played with no device to mix it wakes no one: the waiter looks again
// every 50 ms as well.
std::mutex mixing;
std::condition_variable bufferMixed;

void wakeWaiters(bool, bool)
{
    // Taken and let go first, so that a waiter between its look and its wait is woken.
    {
        const std::lock_guard lock(mixing);
    }
    bufferMixed.notify_all();
}
}  // namespace

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    QTemporaryDir dir;
    const QString path = dir.filePath("cue.wav");
    // 0.3 s of a 480 Hz square wave: loud, and unchanged by any resampler on the way.
    const QByteArray period = wave::frames(50, {8000}, 2) + wave::frames(50, {-8000}, 2);
    if (!dir.isValid() || !wave::write(path, wave::file(wave::pcm(16), period.repeated(144))))
        return 2;

    AudioOutput &output = desktopAudioOutput();
    output.setMixObserver(wakeWaiters);
    MediaPlayer player(output);
    player.setFileName(path);
    try {
        player.open();
        for (std::string line; std::getline(std::cin, line);) {
            if (line == "play")
                player.play();
            if (line.starts_with("chain ")) {
                for (int times = std::stoi(line.substr(6)); times > 0; --times) {
                    player.play();
                    std::unique_lock lock(mixing);
                    while (player.isPlaying())
                        bufferMixed.wait_for(lock, std::chrono::milliseconds(50));
                }
            }
            if (line == "state") {
                static const char *const names[] = {"closed", "opening", "running", "paused"};
                std::printf("state %s %s\n", names[int(output.state())], player.isPlaying() ? "playing" : "still");
            }
            std::puts(line.c_str());
            std::fflush(stdout);
        }
    } catch (const PlatformError &error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    return 0;
}
