// The board and the menus from the keyboard, as a player presses keys in the game's
// window: F10 opens the first menu and a lone Alt shows the menu bar armed; after
// "Uusi" the board has the focus, the arrows move it over the cells, Space and Return
// take the focused cell's top block as a click on it does, and the focus ring shows
// only once the keys are used; at game over the focus goes on to the menu.
#include "audio/mediaplayer.h"
#include "gamefixture.h"
#include "platform/image.h"
#include "scriptedrandom.h"

#include <QMenu>
#include <QMenuBar>
#include <QTest>

class TstKeyboard : public GameFixture
{
    Q_OBJECT

public:
    TstKeyboard()
        : GameFixture(Errors::Expected)  // each test says which errors it expects
    {
    }

private slots:
    void tabReachesTheBoardAndArrowsStopAtItsEdges();
    void takingKeysTakeTheTopBlockAsAClickDoes_data();
    void takingKeysTakeTheTopBlockAsAClickDoes();
    void anEmptyCellOrAHeldKeyTakesNothingMore();
    void aKeyTakeFailsAsAClickDoes();
    void focusRingShowsOnlyOnceKeysAreUsed();
    void gameOverOpensTheMenuAtNewGame();
    void aMousePlayersGameOverOpensNothing();
    void f10OpensTheFirstMenuAndNewGameFocusesTheBoard();
    void anArmedMenuBarShowsItsMenu();
};

namespace {
void showActive(MainWindow &window)
{
    if (window.isActiveWindow())
        return;
    window.show();
    window.activateWindow();
    if (!QTest::qWaitForWindowActive(&window))
        qFatal("the game's window did not become active");
}

// A key pressed and released in the game's window, delivered as the window system
// delivers it: to whatever has the focus.
void press(MainWindow &window, Qt::Key key)
{
    showActive(window);
    QTest::keyClick(window.windowHandle(), key);
}

// The colour of the board's picture at a point, in the board's coordinates.
QColor boardPixel(const MainWindow &window, QPoint at)
{
    return window.board()->grab().toImage().pixelColor(at);
}

const QColor green(0, 128, 0);
}  // namespace

void TstKeyboard::tabReachesTheBoardAndArrowsStopAtItsEdges()
{
    const auto window = startedGame(only({Viisi1}), Cells(25, {1, 1}));
    press(*window, Qt::Key_Tab);
    QVERIFY(window->board()->hasFocus());
    QCOMPARE(window->board()->focusedCell(), (Game::Cell{0, 0}));

    // Left and up at the corner stay; then along the top row to its end and down.
    for (Qt::Key key : {Qt::Key_Left, Qt::Key_Up, Qt::Key_Right, Qt::Key_Right, Qt::Key_Right, Qt::Key_Down})
        press(*window, key);
    QCOMPARE(window->board()->focusedCell(), (Game::Cell{2, 1}));
    for (Qt::Key key : {Qt::Key_Down, Qt::Key_Down, Qt::Key_Left})
        press(*window, key);
    QCOMPARE(window->board()->focusedCell(), (Game::Cell{1, 2}));
    QCOMPARE(window->game().sum(), 0);  // moving takes nothing
    QVERIFY(m_errors.texts.isEmpty());
}

void TstKeyboard::takingKeysTakeTheTopBlockAsAClickDoes_data()
{
    QTest::addColumn<Qt::Key>("key");
    QTest::newRow("Space") << Qt::Key_Space;
    QTest::newRow("Return") << Qt::Key_Return;
    QTest::newRow("Enter") << Qt::Key_Enter;
}

// One game played by clicks and the same deal by keys end alike: the same blocks
// taken in the same order, the same sum and stacking order, the click cue played.
void TstKeyboard::takingKeysTakeTheTopBlockAsAClickDoes()
{
    QFETCH(Qt::Key, key);
    Cells cells(25, {2, 2});
    cells[Kolmo1] = cells[Ysi1] = {1, 0};  // the nine above the three
    const std::vector<bool> inPlay = only({Kolmo1, Ysi1, Seitse1});
    const auto clicked = startedGame(inPlay, cells);
    clickBoard(*clicked, cellCentre(1, 0));
    clickBoard(*clicked, cellCentre(1, 0));

    const auto keyed = startedGame(inPlay, cells);
    press(*keyed, Qt::Key_Tab);
    press(*keyed, Qt::Key_Right);
    press(*keyed, key);
    QCOMPARE(keyed->game().sum(), 9);
    QVERIFY(keyed->cues().clickCue()->isPlaying());
    press(*keyed, key);

    QCOMPARE(keyed->game().counters(), clicked->game().counters());
    QCOMPARE(keyed->game().sum(), 12);
    QCOMPARE(onBoard(keyed->game()), onBoard(clicked->game()));
    QCOMPARE(keyed->game().stackingOrder(), clicked->game().stackingOrder());
    QCOMPARE(labels(*keyed), counters(*keyed));
    QVERIFY(m_errors.texts.isEmpty());
}

// As a click on the board's background does nothing, neither does a key on an empty
// cell; a key held down takes one block, as one click does.
void TstKeyboard::anEmptyCellOrAHeldKeyTakesNothingMore()
{
    const auto window = startedGame(only({Viisi1, Viisi2, Viisi3}), Cells(25, {0, 0}));
    press(*window, Qt::Key_Tab);
    press(*window, Qt::Key_Down);
    press(*window, Qt::Key_Space);
    QCOMPARE(window->game().sum(), 0);
    QVERIFY(!window->cues().clickCue()->isPlaying());

    press(*window, Qt::Key_Up);
    QTest::keyPress(window->windowHandle(), Qt::Key_Space);
    for (int repeat = 0; repeat < 3; ++repeat) {
        QKeyEvent held(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "), true);
        QCoreApplication::sendEvent(window->board(), &held);
    }
    QTest::keyRelease(window->windowHandle(), Qt::Key_Space);
    QCOMPARE(window->game().sum(), 5);
    QVERIFY(m_errors.texts.isEmpty());
}

// With no click cue a key takes nothing and the same box as a click's comes up.
void TstKeyboard::aKeyTakeFailsAsAClickDoes()
{
    const auto window = startedGame(only({Viisi1, Ysi1}), Cells(25, {0, 0}));
    window->cues().clickCue()->close();
    clickBoard(*window, cellCentre(0, 0));
    press(*window, Qt::Key_Tab);
    press(*window, Qt::Key_Space);

    QCOMPARE(m_errors.texts.size(), 2);
    QCOMPARE(m_errors.texts.at(1), m_errors.texts.at(0));
    QCOMPARE(m_errors.texts.at(1), QStringLiteral("No MCI device open."));
    QCOMPARE(window->game().sum(), 0);
    QCOMPARE(topBlockAt(*window, 0, 0), window->block(Ysi1));
}

// The ring lies in the gap around the focused cell. A mouse player's board never
// shows it: a click neither brings the focus nor the ring.
void TstKeyboard::focusRingShowsOnlyOnceKeysAreUsed()
{
    const auto window = startedGame(only({Viisi1, Viisi2}), Cells(25, {1, 1}));
    clickBoard(*window, cellCentre(1, 1));
    showActive(*window);  // which may bring the focus to the board, but not the ring
    QVERIFY(!window->board()->showsFocus());
    const QImage mousePlayers = window->board()->grab().toImage();
    const QPoint ringOfFirstCell(6, 38), ringOfSecondCell(70, 38);
    QCOMPARE(boardPixel(*window, ringOfFirstCell), green);

    press(*window, Qt::Key_Tab);
    QCOMPARE(boardPixel(*window, ringOfFirstCell), QColor(Qt::white));
    press(*window, Qt::Key_Right);
    QCOMPARE(boardPixel(*window, ringOfFirstCell), green);
    QCOMPARE(boardPixel(*window, ringOfSecondCell), QColor(Qt::white));
    // Only the ring differs from the mouse player's picture: the blocks are untouched.
    const QImage keyed = window->board()->grab().toImage();
    const QRect ring(QPoint(70, 6), QSize(64, 64));
    for (int y = 0; y < keyed.height(); ++y)
        for (int x = 0; x < keyed.width(); ++x)
            if (keyed.pixel(x, y) != mousePlayers.pixel(x, y))
                QVERIFY2(ring.contains(x, y) && !ring.adjusted(2, 2, -2, -2).contains(x, y),
                         qPrintable(QStringLiteral("(%1, %2) changed").arg(x).arg(y)));
    QVERIFY(m_errors.texts.isEmpty());
}

// Hidden at game over, the board gives the focus up to the first menu, open at
// "Uusi": Enter starts again, and the board has the focus once more.
void TstKeyboard::gameOverOpensTheMenuAtNewGame()
{
    ScriptedRandom *random = nullptr;
    const auto window = startedGame(only({Ysi1, Ysi2}), Cells(25, {0, 0}), &random);
    press(*window, Qt::Key_Space);
    press(*window, Qt::Key_Space);
    QVERIFY(window->board()->isHidden());
    QVERIFY(!window->board()->hasFocus());
    auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
    QVERIFY(menu);
    QCOMPARE(menu->activeAction(), window->newGameAction());
    QCOMPARE(window->game().score(), -15);

    random->script(dealDraws(only({Viisi1}), Cells(25, {0, 0})));
    QTest::keyClick(menu, Qt::Key_Return);
    QCOMPARE(window->game().level(), 1);
    QVERIFY(window->board()->hasFocus());
    press(*window, Qt::Key_Space);
    QCOMPARE(window->game().score(), 60);
    QVERIFY(m_errors.texts.isEmpty());
}

// The same game over from clicks: the board goes, and nothing opens over the window.
void TstKeyboard::aMousePlayersGameOverOpensNothing()
{
    const auto window = startedGame(only({Ysi1, Ysi2}), Cells(25, {0, 0}));
    clickBoard(*window, cellCentre(0, 0));
    clickBoard(*window, cellCentre(0, 0));
    QCOMPARE(window->game().score(), -15);
    QVERIFY(window->board()->isHidden());
    QCOMPARE(QApplication::activePopupWidget(), nullptr);
    QVERIFY(!window->board()->hasFocus());
}

// From the title with no Tab and no mouse: F10 opens "Tiedosto" at "Uusi", Enter
// starts the game, and the arrows and Space play it at once.
void TstKeyboard::f10OpensTheFirstMenuAndNewGameFocusesTheBoard()
{
    auto scripted = std::make_unique<ScriptedRandom>(dealDraws({true}, {}));
    scripted->script(dealDraws(only({Viisi1, Ysi1}), Cells{{0, 0}, {0, 0}, {0, 0}, {0, 0}, {1, 0}}));
    MainWindow window(*m_audio, std::move(scripted));
    window.startUp();
    press(window, Qt::Key_F10);
    auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
    QVERIFY(menu);
    QCOMPARE(menu->activeAction(), window.newGameAction());
    QTest::keyClick(menu, Qt::Key_Return);
    QVERIFY(window.board()->isVisible());
    QVERIFY(window.board()->hasFocus());
    press(window, Qt::Key_Right);
    press(window, Qt::Key_Space);
    QCOMPARE(window.game().sum(), 5);
    QVERIFY(window.board()->showsFocus());
    QVERIFY(m_errors.texts.isEmpty());
}

// A lone Alt arms the menu bar and its first menu is drawn selected, as it is while
// open; Escape out of an open menu leaves it so, and a second Escape disarms it and
// leaves the menu bar as it was.
void TstKeyboard::anArmedMenuBarShowsItsMenu()
{
    const auto window = startedGame(only({Viisi1}), Cells(25, {0, 0}));
    showActive(*window);
    QMenuBar *bar = window->menuBar();
    const QRect first = bar->actionGeometry(bar->actions().first());
    const auto picture = [&] { return bar->grab(first).toImage(); };
    const QImage idle = picture();

    press(*window, Qt::Key_Alt);
    QCOMPARE(bar->activeAction(), bar->actions().first());
    QVERIFY(bar->hasFocus());
    QVERIFY(picture() != idle);
    press(*window, Qt::Key_Escape);
    QCOMPARE(picture(), idle);

    press(*window, Qt::Key_F10);
    auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
    QVERIFY(menu);
    const QImage open = picture();
    QTest::keyClick(menu, Qt::Key_Escape);
    QCOMPARE(QApplication::activePopupWidget(), nullptr);
    QCOMPARE(bar->activeAction(), bar->actions().first());
    QCOMPARE(picture(), open);  // armed, drawn as while open
    press(*window, Qt::Key_Escape);
    QCOMPARE(picture(), idle);
    QVERIFY(!bar->hasFocus());
}

QTEST_MAIN(TstKeyboard)
#include "tst_keyboard.moc"
