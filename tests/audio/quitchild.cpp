// Quits the way the game does: a main window owns four cue players and closes; the
// players close as the window is destroyed, and the process ends. tst_quit runs it
// with a scenario; it prints the moment the window closed (steady clock, in ns) and how
// many bytes the disk driver's output file held then.
#include "audio/audiooutput.h"
#include "audio/mediaplayer.h"
#include "wavefixtures.h"

#include <QApplication>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <thread>

namespace {

std::atomic<bool> stuck;

[[noreturn]] void sleepForEver()
{
    stuck = true;
    for (;;)
        std::this_thread::sleep_for(std::chrono::hours(1));
}

// The audio thread stops for good inside a callback, as a hung driver would leave it.
void hangWhileSounding(bool sounded, bool)
{
    if (sounded)
        sleepForEver();
}

// The close of a retired device never ends, as a driver draining for ever would.
void hangWhileClosing(bool, bool retired)
{
    if (retired)
        sleepForEver();
}

}  // namespace

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    const QString scenario = application.arguments().value(1);
    QTemporaryDir dir;
    const QString path = wave::cue(dir, "cue.wav", scenario == "stuck close" ? 4800 : 5 * 48000);
    if (path.isEmpty())
        return 2;

    QWidget window;
    MediaPlayer *players[4];
    for (MediaPlayer *&player : players) {
        player = new MediaPlayer(&window);
        player->setFileName(path);
    }

    std::function<bool()> readyToQuit;
    if (scenario == "sounding") {
        for (MediaPlayer *player : players) {
            player->open();
            player->play();
        }
        // Half a second in, so that the disk driver has surely written some of the cue.
        readyToQuit = [&players] {
            return std::all_of(std::begin(players), std::end(players),
                               [](MediaPlayer *p) { return p->position() >= Mixer::rate / 2; });
        };
    } else if (scenario == "unopened player") {
        players[0]->open();  // open but never played; the others never opened
        readyToQuit = [] { return true; };
    } else if (scenario == "stuck callback") {
        AudioOutput::instance().setMixObserver(hangWhileSounding);
        players[0]->open();
        players[0]->play();
        readyToQuit = [] { return stuck.load(); };
    } else if (scenario == "stuck close") {
        AudioOutput::instance().setMixObserver(hangWhileClosing);
        players[0]->open();
        players[0]->play();
        readyToQuit = [] { return stuck.load(); };
    } else {
        return 2;
    }

    window.resize(320, 240);
    window.show();
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &window, [&] {
        if (!readyToQuit())
            return;
        poll.stop();
        const auto now = std::chrono::steady_clock::now().time_since_epoch();
        const qint64 written = QFileInfo(qEnvironmentVariable("SDL_DISKAUDIOFILE")).size();
        std::printf("closed %lld %lld\n", static_cast<long long>(std::chrono::nanoseconds(now).count()),
                    static_cast<long long>(written));
        std::fflush(stdout);
        window.close();
    });
    poll.start(5);
    return QApplication::exec();
}
