// The fuzzer's seeds and every input that ever failed it, run through the same open path
// as the fuzzer, so that a plain build checks them too. A file's name may say whether it
// must open ("good-") or be refused ("broken-").
#include "cuepath.h"

#include <QtTest>

class TstFuzzCorpus : public QObject
{
    Q_OBJECT

private slots:
    void cuePathHolds_data();
    void cuePathHolds();
};

void TstFuzzCorpus::cuePathHolds_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("outcome");  // "opens", "refused" or "either"

    const QDir source(QStringLiteral(VORMAT_SOURCE_DIR));
    const QDir sounds(source.filePath("data/sounds"));
    const QDir corpus(source.filePath("fuzz/corpus"));
    const QDir regressions(source.filePath("fuzz/regressions"));
    QVERIFY(!sounds.entryList({"*.wav"}, QDir::Files).isEmpty());
    QVERIFY(!corpus.entryList(QDir::Files).isEmpty());
    QVERIFY(regressions.exists());

    for (const QString &name : sounds.entryList({"*.wav"}, QDir::Files))
        QTest::addRow("sounds/%s", qPrintable(name)) << sounds.filePath(name) << "opens";
    for (const QDir &dir : {corpus, regressions}) {
        for (const QString &name : dir.entryList(QDir::Files)) {
            if (name == "README")
                continue;
            const QString outcome = name.startsWith("good-")     ? "opens"
                                    : name.startsWith("broken-") ? "refused"
                                                                 : "either";
            QTest::addRow("%s/%s", qPrintable(dir.dirName()), qPrintable(name)) << dir.filePath(name) << outcome;
        }
    }
}

void TstFuzzCorpus::cuePathHolds()
{
    QFETCH(QString, path);
    QFETCH(QString, outcome);

    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    const CueRun run = runCue({reinterpret_cast<const unsigned char *>(bytes.constData()), std::size_t(bytes.size())});

    QVERIFY2(run.broken.empty(), run.broken.c_str());
    if (outcome == "opens")
        QVERIFY2(run.opened, run.refusal.c_str());
    else if (outcome == "refused")
        QVERIFY(!run.opened);
}

QTEST_MAIN(TstFuzzCorpus)
#include "tst_fuzzcorpus.moc"
