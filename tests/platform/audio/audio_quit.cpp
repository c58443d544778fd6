// Quitting: from the main window closing to the process gone, nothing waits for the
// sound system, whatever state it is in. Each case runs quitchild as a process of its
// own; the timeout is only a guard against a hang, and the time taken is reported, not
// checked.
#include <QtTest>

#include <chrono>

class QuitTest : public QObject
{
    Q_OBJECT

private slots:
    void exitsCleanly_data();
    void exitsCleanly();
};

void QuitTest::exitsCleanly_data()
{
    QTest::addColumn<QString>("scenario");
    QTest::addColumn<QString>("driver");

    for (const char *driver : {"dummy", "disk"}) {
        // All four cues sounding; a player never opened; the audio thread hung inside a
        // callback; a device's close that never ends.
        for (const char *scenario : {"sounding", "unopened player", "stuck callback", "stuck close"})
            QTest::addRow("%s, %s", scenario, driver) << scenario << driver;
    }
}

void QuitTest::exitsCleanly()
{
    QFETCH(QString, scenario);
    QFETCH(QString, driver);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("SDL_AUDIODRIVER", driver);
    environment.insert("SDL_DISKAUDIOFILE", dir.filePath("output.raw"));
    QProcess child;
    child.setProcessEnvironment(environment);
    child.start(QCoreApplication::applicationDirPath() + "/audio_quitchild", {scenario});
    QVERIFY2(child.waitForStarted(), qPrintable(child.errorString()));

    const bool finished = child.waitForFinished(60000);
    const auto exited = std::chrono::steady_clock::now().time_since_epoch();
    const QByteArray output = child.readAllStandardOutput();
    const QByteArray errors = child.readAllStandardError();
    QVERIFY2(finished, "the process hangs");
    QVERIFY2(child.exitStatus() == QProcess::NormalExit, errors.constData());
    QVERIFY2(child.exitCode() == 0, errors.constData());
    QVERIFY2(output.startsWith("closed "), "the window never closed");

    const qint64 closed = output.mid(7).trimmed().toLongLong();
    const qint64 ns = std::chrono::nanoseconds(exited).count() - closed;
    qInfo("from the window closing to the process gone: %.1f ms", double(ns) / 1e6);
}

QTEST_MAIN(QuitTest)
#include "audio_quit.moc"
