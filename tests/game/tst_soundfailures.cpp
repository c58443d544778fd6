// A sound file that cannot be used: reported once, with the program's title as
// caption, and the handler stops at the failing cue with what it changed kept.
#include "audio/mediaplayer.h"
#include "game/board.h"
#include "gamefixture.h"
#include "platform/application.h"
#include "platform/image.h"
#include "scriptedrandom.h"

#include <QAbstractButton>
#include <QAccessible>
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
    void windowIsBuiltWithoutItsSounds();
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

bool nothingDealt(const MainWindow &window)
{
    return window.game().level() == 0 && onBoard(window.game()) == std::vector<bool>(Game::blockCount, false);
}
}  // namespace

void TstSoundFailures::unusableClickCue_data()
{
    QTest::addColumn<bool>("present");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("missing") << false << QByteArray();
    QTest::newRow("empty") << true << QByteArray();
    QTest::newRow("not a wave file") << true << QByteArray("This is not a sound at all, just some text.\n");
    QTest::newRow("cut before its first sample") << true << gameSoundPrefix(44);
    QTest::newRow("header only") << true << gameSoundPrefix(20);
}

// The click cue is opened last, so the start cue is open but was never played,
// and the first level was never dealt. A new game then works; clicks do not.
void TstSoundFailures::unusableClickCue()
{
    QFETCH(bool, present);
    QFETCH(QByteArray, bytes);
    if (present)
        m_sounds->write(QStringLiteral("vink.wav"), bytes);
    else
        m_sounds->remove(QStringLiteral("vink.wav"));
    MainWindow window(*m_audio, std::make_unique<Random>(3));
    window.startUp();

    QCOMPARE(m_errors.texts.size(), 1);
    QCOMPARE(m_errors.captions.first(), Application::title());
    const QString text = m_errors.texts.first();
    QVERIFY2(text.contains(QStringLiteral("vink.wav")) && text.endsWith('.'), qPrintable(text));
    QVERIFY(window.cues().overshootCue()->isOpen() && window.cues().hitCue()->isOpen()
            && window.cues().startCue()->isOpen());
    QVERIFY(!window.cues().clickCue()->isOpen());
    QVERIFY(!window.cues().startCue()->isPlaying());
    QVERIFY(nothingDealt(window));

    window.newGameAction()->trigger();
    QCOMPARE(m_errors.texts.size(), 1);
    QVERIFY(window.cues().startCue()->isPlaying());
    QCOMPARE(window.game().level(), 1);

    const QObjectList stack = window.board()->children();
    for (int column = 0; column < 3; ++column)
        for (int row = 0; row < 3; ++row)
            clickBoard(window, cellCentre(column, row));
    QVERIFY(m_errors.texts.size() > 1);
    for (qsizetype i = 1; i < m_errors.texts.size(); ++i)
        QCOMPARE(m_errors.texts.at(i), noDevice);
    QCOMPARE(window.game().sum(), 0);
    QCOMPARE(labels(window), counters(window));
    for (int i = 0; i < Game::blockCount; ++i)
        QCOMPARE(!window.blocks()[i]->isHidden(), window.game().isOnBoard(i));
    QCOMPARE(window.board()->children(), stack);
}

// The click cue is played before the block is sent to the back, so a click that
// fails there leaves even the stacking order alone: the nine stays on the five.
void TstSoundFailures::failedClickLeavesTheStackAsItWas()
{
    const auto window = startedGame(only({Viisi1, Ysi1}), Cells(25, {0, 0}));
    window->cues().clickCue()->close();
    const QObjectList stack = window->board()->children();
    QCOMPARE(topBlockAt(*window, 0, 0), window->block(Ysi1));

    clickBoard(*window, cellCentre(0, 0));
    clickBoard(*window, cellCentre(0, 0));

    QCOMPARE(m_errors.texts, QStringList({noDevice, noDevice}));
    QCOMPARE(topBlockAt(*window, 0, 0), window->block(Ysi1));
    QCOMPARE(window->board()->children(), stack);
    QCOMPARE(window->game().sum(), 0);
    QVERIFY(window->game().isOnBoard(Viisi1) && window->game().isOnBoard(Ysi1));
}

// Building the window opens nothing and plays nothing: the sound files are first
// needed by start-up, which reports the first one missing.
void TstSoundFailures::windowIsBuiltWithoutItsSounds()
{
    for (const char *name : {"voiei.wav", "jiihaa.wav", "alku.wav", "vink.wav"})
        m_sounds->remove(QLatin1String(name));
    MainWindow window(*m_audio, std::make_unique<Random>(3));

    QVERIFY(m_errors.texts.isEmpty());
    QVERIFY(!window.cues().overshootCue()->isOpen() && !window.cues().startCue()->isOpen());
    QVERIFY(nothingDealt(window));
    QCOMPARE(m_audio->state(), AudioOutput::State::Closed);

    window.startUp();
    QCOMPARE(m_errors.texts.size(), 1);
    QVERIFY2(m_errors.texts.first().contains(QStringLiteral("voiei.wav")), qPrintable(m_errors.texts.first()));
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
// The start cue is then closed, so a new game shows the panels and stops there;
// what the game keeps when its start cue fails is a test of the rules core.
void TstSoundFailures::missingCueStopsStartUpThere()
{
    QFETCH(QString, missing);
    QFETCH(int, opened);
    m_sounds->remove(missing);
    MainWindow window(*m_audio, std::make_unique<Random>(3));
    window.startUp();

    QCOMPARE(m_errors.texts.size(), 1);
    QVERIFY2(m_errors.texts.first().contains(missing), qPrintable(m_errors.texts.first()));
    const std::array<const MediaPlayer *, 4> players = {window.cues().overshootCue(), window.cues().hitCue(),
                                                        window.cues().startCue(), window.cues().clickCue()};
    for (int i = 0; i < 4; ++i) {
        QCOMPARE(players[i]->isOpen(), i < opened);
        QVERIFY(!players[i]->isPlaying());
    }
    QVERIFY(nothingDealt(window));
    QCOMPARE(labels(window), counters(window));  // the score, 10, from before start-up

    window.newGameAction()->trigger();
    QCOMPARE(m_errors.texts, QStringList({m_errors.texts.first(), noDevice}));
    QVERIFY(!window.board()->isHidden() && !window.scorePanel()->isHidden());
    QVERIFY(nothingDealt(window));
    // The board shown over nothing dealt is empty, to the eye as to a screen reader.
    QAccessibleInterface *board = QAccessible::queryAccessibleInterface(window.board());
    for (int cell = 0; cell < Board::cellCount; ++cell) {
        const Game::Cell place = Board::cellAt(cell);
        QCOMPARE(topBlockAt(window, place.column, place.row), nullptr);
        const QString name = board->child(cell)->text(QAccessible::Name);
        QVERIFY2(name.contains(QStringLiteral("tyhjä")), qPrintable(name));
    }
}

void TstSoundFailures::closedOutcomeCueStopsJudgingAfterTheDeal_data()
{
    QTest::addColumn<CueOf>("closed");
    QTest::addColumn<int>("second");  // the block taken second: a five meets 10, a nine passes it
    QTest::addColumn<int>("score");
    QTest::newRow("hit cue") << &SoundCues::hitCue << int(Viisi2) << 60;
    QTest::newRow("overshoot cue") << &SoundCues::overshootCue << int(Ysi1) << -15;
}

// With the outcome's cue closed, the level is still scored and the next one dealt;
// the error comes after the click cue has been stopped and rewound.
void TstSoundFailures::closedOutcomeCueStopsJudgingAfterTheDeal()
{
    QFETCH(CueOf, closed);
    QFETCH(int, second);
    QFETCH(int, score);
    Cells cells(25, {2, 2});
    cells[Viisi1] = {0, 0};
    cells[second] = {1, 0};
    const auto window = startedGame(only({Viisi1, second}), cells);
    QCOMPARE(window->game().target(), 10);
    (window->cues().*closed)()->close();

    clickBoard(*window, cellCentre(0, 0));
    clickBoard(*window, cellCentre(1, 0));

    QCOMPARE(m_errors.texts, QStringList{noDevice});
    QCOMPARE(window->game().score(), score);
    QCOMPARE(window->game().level(), 2);
    QCOMPARE(window->game().sum(), 0);
    QCOMPARE(window->board()->isHidden(), score < 1);
    QCOMPARE(labels(*window), counters(*window));
    QVERIFY(!window->cues().clickCue()->isPlaying());
    QCOMPARE(window->cues().clickCue()->position(), 0);
}

// The one test that lets the real box appear: a stop icon, the program's title as
// caption, the text with its full stop, and a single OK button that closes it.
void TstSoundFailures::errorIsShownInAStopBoxWithOneButton()
{
    m_sounds->remove(QStringLiteral("vink.wav"));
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
    MainWindow window(*m_audio, std::make_unique<Random>(3));
    window.startUp();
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
