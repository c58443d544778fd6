// Quitting: from the main window closing to the process gone, nothing waits for the
// sound system, whatever state it is in, and a sounding cue is cut off. Each case runs
// quitchild as a process of its own. The time taken is reported and bounded only
// generously, against a hang or a wait for the cues to end, not as a benchmark.
#include <QtTest>

#include <chrono>

namespace {
// Far above the tens of milliseconds a quit takes, far below the five seconds the
// cues would sound if quitting waited for them.
constexpr qint64 hangBoundNs = 3'000'000'000;
// Cue the disk file may still gain after the window closed: what its write buffer held
// back (2048 samples) and the buffers mixed while the window is destroyed. A cue that
// kept sounding would leave seconds of it.
constexpr qint64 cueAfterCloseSamples = 48000 / 4;
}  // namespace

class TstQuit : public QObject
{
    Q_OBJECT

private slots:
    void exitsCleanly_data();
    void exitsCleanly();
};

void TstQuit::exitsCleanly_data()
{
    QTest::addColumn<QString>("scenario");
    QTest::addColumn<QString>("driver");

    // SDL's dummy driver plays in real time without a sound card, and its disk driver
    // writes what it plays to a file, where the cue cut off at the close can be seen:
    // both give a device on any machine, which the hung callback and close need.
    for (const char *driver : {"dummy", "disk"}) {
        // All four cues sounding; a player never opened; the audio thread hung inside a
        // callback; a device's close that never ends.
        for (const char *scenario : {"sounding", "unopened player", "stuck callback", "stuck close"})
            QTest::addRow("%s, %s", scenario, driver) << scenario << driver;
    }
    // Nothing forced, as a player's machine has it: whatever sound the machine offers,
    // and none at all on one without a sound server or card.
    for (const char *scenario : {"sounding", "unopened player"})
        QTest::addRow("%s, nothing forced", scenario) << scenario << QString();
}

void TstQuit::exitsCleanly()
{
    QFETCH(QString, scenario);
    QFETCH(QString, driver);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // The driver the row names (see the rows for why); with nothing forced, not even
    // a developer's own setting reaches the child.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    if (driver.isEmpty())
        environment.remove("SDL_AUDIODRIVER");
    else
        environment.insert("SDL_AUDIODRIVER", driver);
    environment.insert("SDL_DISKAUDIOFILE", dir.filePath("output.raw"));  // read by the disk driver alone
    QProcess child;
    child.setProcessEnvironment(environment);
    child.start(QCoreApplication::applicationDirPath() + "/quitchild", {scenario});
    QVERIFY2(child.waitForStarted(), qPrintable(child.errorString()));

    const bool finished = child.waitForFinished(60000);
    const auto exited = std::chrono::steady_clock::now().time_since_epoch();
    const QByteArray output = child.readAllStandardOutput();
    const QByteArray errors = child.readAllStandardError();
    QVERIFY2(finished, "the process hangs");
    QVERIFY2(child.exitStatus() == QProcess::NormalExit, errors.constData());
    QVERIFY2(child.exitCode() == 0, errors.constData());
    QVERIFY2(output.startsWith("closed "), "the window never closed");

    const QList<QByteArray> fields = output.trimmed().split(' ');
    QCOMPARE(fields.size(), 3);
    const qint64 closed = fields[1].toLongLong();
    const qint64 ns = std::chrono::nanoseconds(exited).count() - closed;
    qInfo("from the window closing to the process gone: %.1f ms", double(ns) / 1e6);
    QVERIFY2(ns < hangBoundNs, "quitting waits");

    if (scenario == "sounding" && driver == "disk") {
        // Mono signed 16-bit samples; the cue is a steady non-zero level, silence is zero.
        QFile file(dir.filePath("output.raw"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        const qint64 atClose = fields[2].toLongLong();
        QVERIFY2(atClose > 0 && atClose <= bytes.size(), qPrintable(QString::number(atClose)));
        auto sounding = [&bytes](qint64 from, qint64 to) {
            qint64 count = 0;
            for (qint64 at = from & ~1; at + 1 < to; at += 2)
                count += qFromLittleEndian<qint16>(bytes.constData() + at) != 0;
            return count;
        };
        QVERIFY2(sounding(0, atClose) > 0, "the cue never reached the output");
        const qint64 after = sounding(atClose, bytes.size());
        qInfo("samples of the cue written after the window closed: %lld", after);
        QVERIFY2(after <= cueAfterCloseSamples,
                 qPrintable(QStringLiteral("%1 samples of the cue after the window closed").arg(after)));
    }
}

QTEST_MAIN(TstQuit)
#include "tst_quit.moc"
