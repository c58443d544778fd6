// A sound file that cannot be used: reported once, with the program's title as
// caption, and the handler stops at the failing cue with what it changed kept.
#include "application.h"
#include "gamefixture.h"
#include "image.h"
#include "mediaplayer.h"
#include "scriptedrandom.h"

#include <QTest>

class SoundFailureTests : public QObject
{
    Q_OBJECT

private slots:
    void unusableClickCue_data();
    void unusableClickCue();
    void missingOvershootCueOpensNothing();
    void closedHitCueStopsJudgingAfterTheDeal();
};

namespace {
const QString noDevice = QStringLiteral("No MCI device open.");

QByteArray gameSoundPrefix(int bytes)
{
    return SoundFolder::gameSound(QStringLiteral("vink.wav")).left(bytes);
}

bool nothingDealt(const TForm1 &form)
{
    return form.KENTTA == 0 && std::none_of(form.NAKYVAT.begin(), form.NAKYVAT.end(), [](bool b) { return b; });
}
} // namespace

void SoundFailureTests::unusableClickCue_data()
{
    QTest::addColumn<bool>("present");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("missing") << false << QByteArray();
    QTest::newRow("empty") << true << QByteArray();
    QTest::newRow("not a wave file") << true << QByteArray("This is not a sound at all, just some text.\n");
    QTest::newRow("truncated") << true << gameSoundPrefix(600);
    QTest::newRow("header only") << true << gameSoundPrefix(20);
}

// The click cue is opened last, so the start cue is open but was never played,
// and the first level was never dealt. A new game then works; clicks do not.
void SoundFailureTests::unusableClickCue()
{
    QFETCH(bool, present);
    QFETCH(QByteArray, bytes);
    SoundFolder sounds({QStringLiteral("voiei.wav"), QStringLiteral("jiihaa.wav"), QStringLiteral("alku.wav")});
    if (present)
        sounds.write(QStringLiteral("vink.wav"), bytes);
    ErrorLog errors;
    TForm1 form(std::make_unique<Random>(3));

    QCOMPARE(errors.texts.size(), 1);
    QCOMPARE(errors.captions.first(), Application::title());
    const QString text = errors.texts.first();
    QVERIFY2(text.contains(QStringLiteral("vink.wav")) && text.endsWith('.'), qPrintable(text));
    QVERIFY(form.MediaPlayer1->isOpen() && form.MediaPlayer2->isOpen() && form.MediaPlayer3->isOpen());
    QVERIFY(!form.MediaPlayer4->isOpen());
    QVERIFY(!form.MediaPlayer3->isPlaying());
    QVERIFY(nothingDealt(form));

    form.Uusi1->trigger();
    QCOMPARE(errors.texts.size(), 1);
    QVERIFY(form.MediaPlayer3->isPlaying());
    QCOMPARE(form.KENTTA, 1);

    for (int column = 0; column < 3; ++column)
        for (int row = 0; row < 3; ++row)
            clickBoard(form, cellCentre(column, row));
    QVERIFY(errors.texts.size() > 1);
    for (qsizetype i = 1; i < errors.texts.size(); ++i)
        QCOMPARE(errors.texts.at(i), noDevice);
    QCOMPARE(form.SUMMA, 0);
    QCOMPARE(labels(form), counters(form));
    for (int i = 0; i < TForm1::BlockCount; ++i)
        QCOMPARE(!form.blocks()[i]->isHidden(), form.NAKYVAT[i]);
}

// The overshoot cue is opened first: its failure leaves all four closed. A new
// game then shows the panels and resets the level number, and stops there.
void SoundFailureTests::missingOvershootCueOpensNothing()
{
    SoundFolder sounds({QStringLiteral("jiihaa.wav"), QStringLiteral("alku.wav"), QStringLiteral("vink.wav")});
    ErrorLog errors;
    TForm1 form(std::make_unique<Random>(3));

    QCOMPARE(errors.texts.size(), 1);
    QVERIFY(errors.texts.first().contains(QStringLiteral("voiei.wav")));
    for (const MediaPlayer *player : {form.MediaPlayer1, form.MediaPlayer2, form.MediaPlayer3, form.MediaPlayer4})
        QVERIFY(!player->isOpen());
    QVERIFY(nothingDealt(form));

    form.PISTEET = 35;  // as if a game had been going on
    form.SUMMA = 4;
    form.Uusi1->trigger();
    QCOMPARE(errors.texts, QStringList({errors.texts.first(), noDevice}));
    QVERIFY(!form.Panel1->isHidden() && !form.Panel2->isHidden());
    QCOMPARE(form.KENTTA, 0);
    QCOMPARE(form.PISTEET, 35);  // not reset: the handler stopped at the start cue
    QCOMPARE(form.SUMMA, 4);
    QVERIFY(nothingDealt(form));
}

// With the hit cue closed, a met target still scores and deals; the error comes
// after the click cue has been stopped and rewound.
void SoundFailureTests::closedHitCueStopsJudgingAfterTheDeal()
{
    SoundFolder sounds;
    ErrorLog errors;
    std::vector<bool> twoFives(25, false);
    twoFives[4] = twoFives[5] = true;  // VIISI1 and VIISI2
    std::vector<std::pair<int, int>> cells(25, {2, 2});
    cells[4] = {0, 0};
    cells[5] = {1, 0};
    auto random = std::make_unique<ScriptedRandom>(dealDraws({true}, {}));
    random->script(dealDraws(twoFives, cells));
    TForm1 form(std::move(random));
    form.MediaPlayer2->close();
    form.Uusi1->trigger();

    clickBoard(form, cellCentre(0, 0));
    clickBoard(form, cellCentre(1, 0));

    QCOMPARE(errors.texts, QStringList{noDevice});
    QCOMPARE(form.PISTEET, 60);
    QCOMPARE(form.KENTTA, 2);
    QCOMPARE(labels(form), counters(form));
    QVERIFY(!form.MediaPlayer4->isPlaying());
    QCOMPARE(form.MediaPlayer4->position(), 0);
}

QTEST_MAIN(SoundFailureTests)
#include "tst_soundfailures.moc"
