// A sound file that cannot be used: reported once, with the program's title as
// caption, and the handler stops at the failing cue with what it changed kept.
#include "gamefixture.h"
#include "platform/application.h"
#include "platform/audio/mediaplayer.h"
#include "platform/image.h"
#include "scriptedrandom.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

class TstSoundFailures : public GameFixture
{
    Q_OBJECT

public:
    TstSoundFailures()
        : GameFixture(Errors::Expected)
    {
    }

private slots:
    void unusableClickCue_data();
    void unusableClickCue();
    void failedClickLeavesTheStackAsItWas();
    void missingCueStopsStartUpThere_data();
    void missingCueStopsStartUpThere();
    void closedOutcomeCueStopsJudgingAfterTheDeal_data();
    void closedOutcomeCueStopsJudgingAfterTheDeal();
    void errorIsShownInAStopBoxWithOneButton();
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
}  // namespace

void TstSoundFailures::unusableClickCue_data()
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
void TstSoundFailures::unusableClickCue()
{
    QFETCH(bool, present);
    QFETCH(QByteArray, bytes);
    if (present)
        sounds->write(QStringLiteral("vink.wav"), bytes);
    else
        sounds->remove(QStringLiteral("vink.wav"));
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

    const QObjectList stack = form.Panel1->children();
    for (int column = 0; column < 3; ++column)
        for (int row = 0; row < 3; ++row)
            clickBoard(form, cellCentre(column, row));
    QVERIFY(errors.texts.size() > 1);
    for (qsizetype i = 1; i < errors.texts.size(); ++i)
        QCOMPARE(errors.texts.at(i), noDevice);
    QCOMPARE(form.SUMMA, 0);
    QCOMPARE(labels(form), counters(form));
    for (int i = 0; i < TForm1::blockCount; ++i)
        QCOMPARE(!form.blocks()[i]->isHidden(), form.NAKYVAT[i]);
    QCOMPARE(form.Panel1->children(), stack);
}

// The click cue is played before the block is sent to the back, so a click that
// fails there leaves even the stacking order alone: the nine stays on the five.
void TstSoundFailures::failedClickLeavesTheStackAsItWas()
{
    const auto form = startedGame(only({Viisi1, Ysi1}), Cells(25, {0, 0}));
    form->MediaPlayer4->close();
    const QObjectList stack = form->Panel1->children();
    QCOMPARE(topBlockAt(*form, 0, 0), form->YSI1);

    clickBoard(*form, cellCentre(0, 0));
    clickBoard(*form, cellCentre(0, 0));

    QCOMPARE(errors.texts, QStringList({noDevice, noDevice}));
    QCOMPARE(topBlockAt(*form, 0, 0), form->YSI1);
    QCOMPARE(form->Panel1->children(), stack);
    QCOMPARE(form->SUMMA, 0);
    QVERIFY(form->NAKYVAT[Viisi1] && form->NAKYVAT[Ysi1]);
}

void TstSoundFailures::missingCueStopsStartUpThere_data()
{
    QTest::addColumn<QString>("missing");
    QTest::addColumn<int>("opened");  // players opened before it, in the order of opening
    QTest::newRow("voiei.wav, opened first") << "voiei.wav" << 0;
    QTest::newRow("jiihaa.wav, opened second") << "jiihaa.wav" << 1;
    QTest::newRow("alku.wav, opened third") << "alku.wav" << 2;
}

// The players are opened in the order 1 to 4; a missing file leaves its player and
// those after it closed, and neither the start cue nor the first deal follows.
// The start cue is then closed, so a new game shows the panels, resets the level
// number, and stops there.
void TstSoundFailures::missingCueStopsStartUpThere()
{
    QFETCH(QString, missing);
    QFETCH(int, opened);
    sounds->remove(missing);
    TForm1 form(std::make_unique<Random>(3));

    QCOMPARE(errors.texts.size(), 1);
    QVERIFY2(errors.texts.first().contains(missing), qPrintable(errors.texts.first()));
    const std::array<const MediaPlayer *, 4> players
            = {form.MediaPlayer1, form.MediaPlayer2, form.MediaPlayer3, form.MediaPlayer4};
    for (int i = 0; i < 4; ++i) {
        QCOMPARE(players[i]->isOpen(), i < opened);
        QVERIFY(!players[i]->isPlaying());
    }
    QVERIFY(nothingDealt(form));
    QCOMPARE(labels(form), counters(form));  // the score, 10, from before start-up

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

void TstSoundFailures::closedOutcomeCueStopsJudgingAfterTheDeal_data()
{
    QTest::addColumn<QString>("closed");
    QTest::addColumn<int>("second");  // the block taken second: a five meets 10, a nine passes it
    QTest::addColumn<int>("score");
    QTest::newRow("hit cue") << "MediaPlayer2" << int(Viisi2) << 60;
    QTest::newRow("overshoot cue") << "MediaPlayer1" << int(Ysi1) << -15;
}

// With the outcome's cue closed, the level is still scored and the next one dealt;
// the error comes after the click cue has been stopped and rewound.
void TstSoundFailures::closedOutcomeCueStopsJudgingAfterTheDeal()
{
    QFETCH(QString, closed);
    QFETCH(int, second);
    QFETCH(int, score);
    Cells cells(25, {2, 2});
    cells[Viisi1] = {0, 0};
    cells[second] = {1, 0};
    const auto form = startedGame(only({Viisi1, second}), cells);
    QCOMPARE(form->TAVOITE, 10);
    form->findChild<MediaPlayer *>(closed)->close();

    clickBoard(*form, cellCentre(0, 0));
    clickBoard(*form, cellCentre(1, 0));

    QCOMPARE(errors.texts, QStringList{noDevice});
    QCOMPARE(form->PISTEET, score);
    QCOMPARE(form->KENTTA, 2);
    QCOMPARE(form->SUMMA, 0);
    QCOMPARE(form->Panel1->isHidden(), score < 1);
    QCOMPARE(labels(*form), counters(*form));
    QVERIFY(!form->MediaPlayer4->isPlaying());
    QCOMPARE(form->MediaPlayer4->position(), 0);
}

// The one test that lets the real box appear: a stop icon, the program's title as
// caption, the text with its full stop, and a single OK button that closes it.
void TstSoundFailures::errorIsShownInAStopBoxWithOneButton()
{
    sounds->remove(QStringLiteral("vink.wav"));
    showErrorBoxes();
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QString caption, text;
    QList<QAbstractButton *> buttons;
    QMessageBox::StandardButtons standard;
    bool seen = false;
    // The box is modal: it is inspected from inside its own event loop.
    QTimer look;
    connect(&look, &QTimer::timeout, this, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box || seen)
            return;
        seen = true;
        icon = box->icon();
        caption = box->windowTitle();
        text = box->text();
        buttons = box->buttons();
        standard = box->standardButtons();
        if (QAbstractButton *ok = box->button(QMessageBox::Ok))
            ok->click();
        else
            box->reject();
    });
    look.start(10);
    TForm1 form(std::make_unique<Random>(3));
    look.stop();

    QVERIFY2(seen, "no error box appeared");
    QCOMPARE(icon, QMessageBox::Critical);
    QCOMPARE(caption, Application::title());
    QVERIFY2(text.contains(QStringLiteral("vink.wav")) && text.endsWith('.'), qPrintable(text));
    QCOMPARE(standard, QMessageBox::StandardButtons(QMessageBox::Ok));
    QCOMPARE(buttons.size(), 1);
    QVERIFY(QApplication::activeModalWidget() == nullptr);
}

QTEST_MAIN(TstSoundFailures)
#include "tst_soundfailures.moc"
