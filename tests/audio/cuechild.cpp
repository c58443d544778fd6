// Plays a cue each time a line "play" comes in on standard input, and ends at the end
// of the input; tst_soundserver drives it while it starts and kills a sound server.
// Every line is echoed once handled; a line "state" is answered with the output's
// state first (closed, opening, running or paused), and whether the cue still plays.
// A line "chain N" plays the cue N times, each again as soon as the last is mixed to
// its end, while its tail is still on its way to the sink. A line "levelend" does what
// the game does at a level's end, in one event handler, as the game's are: plays the
// cue, works for 3 ms as the game's rules and redraw do, then stops and rewinds the cue
// and plays the outcome cue, a square wave twice as loud.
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
#include <functional>
#include <iostream>
#include <mutex>
#include <string>
#include <thread>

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
    const QByteArray louder = wave::frames(50, {16000}, 2) + wave::frames(50, {-16000}, 2);
    const QString outcomePath = dir.filePath("outcome.wav");
    if (!dir.isValid() || !wave::write(path, wave::file(wave::pcm(16), period.repeated(144)))
        || !wave::write(outcomePath, wave::file(wave::pcm(16), louder.repeated(144))))
        return 2;

    AudioOutput &output = desktopAudioOutput();
    output.setMixObserver(wakeWaiters);
    MediaPlayer player(output);
    player.setFileName(path);
    MediaPlayer outcome(output);
    outcome.setFileName(outcomePath);
    // Runs a step as an event handler of the game's runs: inside the event loop, which
    // goes on until what the handler left for it is done.
    const auto inHandler = [&application](const std::function<void()> &step) {
        QMetaObject::invokeMethod(
                &application,
                [&application, &step] {
                    step();
                    QMetaObject::invokeMethod(&application, &QCoreApplication::quit, Qt::QueuedConnection);
                },
                Qt::QueuedConnection);
        application.exec();
    };
    try {
        player.open();
        outcome.open();
        for (std::string line; std::getline(std::cin, line);) {
            if (line == "play")
                player.play();
            if (line == "levelend") {
                inHandler([&] {
                    player.play();
                    // Longer than a play takes to reach the server, shorter than the
                    // sound the server queues ahead (10.7 ms and more).
                    std::this_thread::sleep_for(std::chrono::milliseconds(3));
                    player.stop();
                    player.rewind();
                    outcome.play();
                });
            }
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
                const bool playing = player.isPlaying() || outcome.isPlaying();
                std::printf("state %s %s\n", names[int(output.state())], playing ? "playing" : "still");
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
