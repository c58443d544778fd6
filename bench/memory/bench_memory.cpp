// bench_memory game|floor [CHECKPOINT...]: the memory a window costs, measured
// inside its own process. It shows the game's window (or the floor's), lets
// start-up settle for a second, so that the start cue has played and its output
// has opened, and prints
//   startup <peak RSS kB> <RSS kB> <heap in use kB>
// For the game it then starts a new game from the menu and plays: clicks at
// random points of random cells of the board, delivered to the window, with a
// new game whenever the board has gone or has no block left. At each checkpoint
// (a number of clicks, rising) it prints
//   clicks <n> <peak RSS kB> <RSS kB> <heap in use kB> <ms since the first click> <blocks taken> <games>
// Run it where the game's sound files are.
//
// bench_memory cues: the game started up as above in a folder whose cues may be any
// files, some of them refused; prints
//   cues <peak RSS kB> <RSS kB> <heap in use kB> <ms the start-up took>
// and a line "refused <text>" for each error start-up reported.
#include "audio/desktopaudio.h"
#include "floorwindow.h"
#include "game/mainwindow.h"
#include "platform/application.h"
#include "platform/image.h"
#include "platform/panel.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QTest>

#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <string>

namespace {

long statusKb(const char *field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::size_t length = std::strlen(field);
    while (std::getline(status, line))
        if (line.compare(0, length, field) == 0 && line.size() > length && line[length] == ':')
            return std::strtol(line.c_str() + length + 1, nullptr, 10);
    return -1;
}

long heapKb()
{
    const struct mallinfo2 heap = mallinfo2();
    return static_cast<long>((heap.uordblks + heap.hblkhd) / 1024);
}

void printMemory(const char *what)
{
    std::printf("%s %ld %ld %ld", what, statusKb("VmHWM"), statusKb("VmRSS"), heapKb());
}

// A level can run out of blocks below its target; then only a new game goes on.
bool anyBlockShown(const MainWindow &window)
{
    return std::any_of(window.blocks().begin(), window.blocks().end(),
                       [](const Image *block) { return block->isVisible(); });
}

void settle(QWidget &window)
{
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        qFatal("the window was not shown");
    QTest::qWait(1000);
}

// Clicks until each checkpoint in turn, printing the memory at each.
void play(MainWindow &window, const QList<int> &checkpoints)
{
    std::mt19937 chance(1);
    std::uniform_int_distribution<int> cell(0, 2), pixel(0, 59);
    // Counted beside the game's own handlers, to show that the clicks land on blocks.
    int taken = 0, games = 0;
    for (Image *block : window.blocks())
        QObject::connect(block, &Image::clicked, [&taken] { ++taken; });
    QObject::connect(window.newGameAction(), &QAction::triggered, [&games] { ++games; });

    QElapsedTimer clock;
    clock.start();
    window.newGameAction()->trigger();
    int clicks = 0;
    for (int checkpoint : checkpoints) {
        for (; clicks < checkpoint; ++clicks) {
            if (!window.board()->isVisible() || !anyBlockShown(window))
                window.newGameAction()->trigger();
            const QPoint onBoard(64 * cell(chance) + 8 + pixel(chance), 64 * cell(chance) + 8 + pixel(chance));
            QTest::mouseClick(window.windowHandle(), Qt::LeftButton, Qt::NoModifier,
                              window.board()->mapTo(&window, onBoard));
            QCoreApplication::processEvents();  // paint what the click changed, as a player would see it
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
        printMemory(qPrintable(QStringLiteral("clicks %1").arg(clicks)));
        std::printf(" %lld %d %d\n", static_cast<long long>(clock.elapsed()), taken, games);
        std::fflush(stdout);
    }
}

}  // namespace

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    QList<int> checkpoints;
    for (qsizetype i = 2; i < arguments.size(); ++i)
        checkpoints << arguments[i].toInt();

    if (arguments.value(1) == QLatin1String("floor")) {
        FloorWindow floor;
        settle(floor);
        printMemory("startup");
        std::printf("\n");
        return 0;
    }
    if (arguments.value(1) == QLatin1String("cues")) {
        QStringList refusals;
        Application::setErrorHook([&refusals](const QString &, const QString &text) { refusals << text; });
        MainWindow window(desktopAudioOutput());
        QElapsedTimer clock;
        clock.start();
        window.startUp();
        const qint64 took = clock.elapsed();
        settle(window);
        printMemory("cues");
        std::printf(" %lld\n", static_cast<long long>(took));
        for (const QString &text : refusals)
            std::printf("refused %s\n", qPrintable(text));
        return 0;
    }
    if (arguments.value(1) != QLatin1String("game")) {
        std::fprintf(stderr, "usage: bench_memory game|floor|cues [CHECKPOINT...]\n");
        return 2;
    }
    // A game that reports an error would wait on a message box.
    Application::setErrorHook([](const QString &, const QString &text) { qFatal("%s", qPrintable(text)); });
    MainWindow window(desktopAudioOutput());
    window.startUp();
    settle(window);
    printMemory("startup");
    std::printf("\n");
    std::fflush(stdout);
    play(window, checkpoints);
    return 0;
}
