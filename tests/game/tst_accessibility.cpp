// What a screen reader sees and hears, read from the accessibility interface as
// assistive technology reads it: the board as nine cells named by top block and
// place, kept up to date as blocks come and go; the counters named with what they
// count; the window's Finnish texts named in the player's language; and after each
// change that matters, one announcement that leads with the number that changed.
#include "announcer.h"
#include "gamefixture.h"
#include "scriptedrandom.h"

#include "game/aboutbox.h"
#include "platform/application.h"

#include <QAccessible>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>

class TstAccessibility : public GameFixture
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void boardIsNineCellsNamedByPlaceAndTopBlock();
    void focusAndNamesFollowTheKeys();
    void aLevelCanBePlayedThroughTheCells();
    void countersAndAboutBoxAreReadable();
    void everyChangeIsAnnouncedInOneSentence_data();
    void everyChangeIsAnnouncedInOneSentence();
    void keysWithNothingToTakeAnswer();
    void titleSaysHowToStart();
    void gameOverLeavesNoStaleBoard();
    void namesFollowTheLocale_data();
    void namesFollowTheLocale();
    void announcementIsANotificationShownAnewAndNeverSeen();
};

namespace {
// Counts the times an object is shown, each of which assistive technology hears of.
class ShowCounter : public QObject
{
public:
    explicit ShowCounter(QObject *watched) { watched->installEventFilter(this); }
    int shown = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        shown += event->type() == QEvent::Show;
        return false;
    }
};

// Adds the node before its children, so a parent precedes its descendants in the list. The node
// must not be null, as it is used without a check.
void collect(QAccessibleInterface *node, QList<QAccessibleInterface *> &out)
{
    out << node;
    for (int i = 0; i < node->childCount(); ++i)
        collect(node->child(i), out);
}

QList<QAccessibleInterface *> tree(QWidget *window)
{
    QList<QAccessibleInterface *> nodes;
    collect(QAccessible::queryAccessibleInterface(window), nodes);
    return nodes;
}

QAccessibleInterface *cell(const MainWindow &window, int column, int row)
{
    return QAccessible::queryAccessibleInterface(window.board())->child(row * 3 + column);
}

QString name(QAccessibleInterface *node)
{
    return node->text(QAccessible::Name);
}

void press(QAccessibleInterface *node)
{
    node->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
}
}  // namespace

// What the game says is written in Finnish; the tests read it so unless they say.
void TstAccessibility::init()
{
    GameFixture::init();
    Application::loadTranslations(QLocale(QLocale::Finnish, QLocale::Finland));
}

void TstAccessibility::cleanup()
{
    Application::loadTranslations(QLocale(QLocale::Finnish, QLocale::Finland));
    GameFixture::cleanup();
}

// The nine cells are the board's only children, always the same nine, whatever lies
// on them; the blocks, stacked and covered, are nowhere in the tree.
void TstAccessibility::boardIsNineCellsNamedByPlaceAndTopBlock()
{
    Cells cells(25, {2, 2});
    cells[Kolmo1] = cells[Ysi1] = {1, 0};
    cells[Viisi1] = {0, 2};
    const auto window = startedGame(only({Kolmo1, Viisi1, Ysi1}), cells);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    QAccessibleInterface *board = QAccessible::queryAccessibleInterface(window->board());
    QCOMPARE(board->childCount(), 9);
    QList<QAccessibleInterface *> nine;
    for (int i = 0; i < 9; ++i) {
        nine << board->child(i);
        QCOMPARE(board->indexOfChild(nine.last()), i);
        QCOMPARE(nine.last()->role(), QAccessible::Button);
        QCOMPARE(nine.last()->parent(), board);
    }
    QCOMPARE(name(nine[1]), QStringLiteral("9, rivi 1 sarake 2"));
    QCOMPARE(name(nine[6]), QStringLiteral("5, rivi 3 sarake 1"));
    QCOMPARE(name(nine[4]), QStringLiteral("tyhjä, rivi 2 sarake 2"));
    for (QAccessibleInterface *node : tree(window.get()))
        QVERIFY2(!qobject_cast<Image *>(node->object()) || node->object() == window->titlePicture(),
                 qPrintable(name(node)));

    press(nine[1]);
    QCOMPARE(name(nine[1]), QStringLiteral("3, rivi 1 sarake 2"));
    press(nine[1]);
    press(nine[6]);  // the level's end: a new deal
    QCOMPARE(window->game().level(), 2);
    for (int i = 0; i < 9; ++i) {
        QCOMPARE(board->child(i), nine[i]);
        const int top = window->game().topBlockAt(Board::cellAt(i));
        QVERIFY(name(nine[i]).startsWith((top < 0 ? QStringLiteral("tyhjä") : QString::number(Game::blockValue(top)))
                                         + QLatin1Char(',')));
    }
}

// The focused cell is the one a screen reader reads, and its name is what lies
// there after each take. (The events that tell a screen reader of both reach only a
// real bridge: tst_screenreader hears them through Orca.)
void TstAccessibility::focusAndNamesFollowTheKeys()
{
    Cells cells(25, {2, 2});
    cells[Viisi1] = cells[Ysi1] = cells[Seitse1] = {0, 0};
    cells[Seitse2] = {1, 0};
    const auto window = startedGame(only({Viisi1, Seitse1, Seitse2, Ysi1}), cells);
    window->show();
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
    QAccessibleInterface *board = QAccessible::queryAccessibleInterface(window->board());
    QTest::keyClick(window->windowHandle(), Qt::Key_Tab);
    QCOMPARE(board->focusChild(), cell(*window, 0, 0));
    QVERIFY(cell(*window, 0, 0)->state().focused);

    QTest::keyClick(window->windowHandle(), Qt::Key_Space);  // the nine: a seven beneath
    QCOMPARE(name(board->focusChild()), QStringLiteral("7, rivi 1 sarake 1"));

    QTest::keyClick(window->windowHandle(), Qt::Key_Right);
    QCOMPARE(board->focusChild(), cell(*window, 1, 0));
    QVERIFY(!cell(*window, 0, 0)->state().focused && cell(*window, 1, 0)->state().focused);
    QTest::keyClick(window->windowHandle(), Qt::Key_Space);  // the cell's only block
    QCOMPARE(name(board->focusChild()), QStringLiteral("tyhjä, rivi 1 sarake 2"));
    QCOMPARE(window->game().sum(), 16);
}

void TstAccessibility::aLevelCanBePlayedThroughTheCells()
{
    auto window = std::make_unique<MainWindow>(*m_audio, std::make_unique<Random>(8));
    window->startUp();
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    window->newGameAction()->trigger();
    int presses = 0;
    while (window->game().level() == 1) {
        QAccessibleInterface *found = nullptr;
        for (int i = 0; i < 9 && !found; ++i)
            if (!name(cell(*window, i % 3, i / 3)).startsWith(QStringLiteral("tyhjä")))
                found = cell(*window, i % 3, i / 3);
        if (!found)
            QFAIL("no block left to press, and the level was not judged");
        const std::int32_t sum = window->game().sum();
        const int value = name(found).section(QLatin1Char(','), 0, 0).toInt();
        press(found);
        ++presses;
        if (window->game().level() == 1)
            QCOMPARE(window->game().sum(), sum + value);
    }
    QVERIFY(presses > 0);
    QVERIFY(window->game().score() == 60 || window->game().score() == -15);
    QCOMPARE(labels(*window), counters(*window));
}

void TstAccessibility::countersAndAboutBoxAreReadable()
{
    const auto started = startedGame(only({Viisi1, Viisi2}), Cells(25, {0, 0}));
    MainWindow &window = *started;
    clickBoard(window, cellCentre(0, 0));
    const auto readOut = [](QWidget *widget) { return name(QAccessible::queryAccessibleInterface(widget)); };
    QCOMPARE(readOut(window.scoreLabel()), QStringLiteral("Pisteet 10"));
    QCOMPARE(readOut(window.levelLabel()), QStringLiteral("Kenttä 1"));
    QCOMPARE(readOut(window.targetLabel()), QStringLiteral("Tavoite 10"));
    QCOMPARE(readOut(window.sumLabel()), QStringLiteral("Summa 5"));
    QCOMPARE(window.sumLabel()->text(), QStringLiteral("5"));  // the screen shows the number alone

    // Every text of the box, and none with a colon or a hyphen in it, which a screen
    // reader reads out by name.
    AboutBox about;
    about.show();
    QVERIFY(QTest::qWaitForWindowExposed(&about));
    QStringList texts;
    for (QAccessibleInterface *node : tree(&about))
        texts << name(node);
    for (const QString &text :
         {QStringLiteral("Tietoja Vormasta"), QStringLiteral("Vormat"), QStringLiteral("Koodaus, grafiikka ja äänet"),
          QStringLiteral("Vormat tiimi"), QStringLiteral("SELVÄ!"),
          QStringLiteral("Ohje. Yritä saada tavoitepistesumma klikkailemalla numeroituja "
                         "vormia. Jos tavoite arvo ylittyy, pisteesi vähenevät ja kenelläkään ei "
                         "ole enää hauskaa...")})
        QVERIFY2(texts.contains(text), qPrintable(text));
    for (const QString &text : texts)
        QVERIFY2(!text.contains(QLatin1Char(':')) && !text.contains(QLatin1Char('-')), qPrintable(text));
    QCOMPARE(about.creditsHeading()->text(), QStringLiteral("Koodaus, grafiikka ja äänet:"));  // as it shows
}

void TstAccessibility::everyChangeIsAnnouncedInOneSentence_data()
{
    QTest::addColumn<std::vector<bool>>("inPlay");
    QTest::addColumn<bool>("nineOnTheFirst");     // the first nine lies on the first block in play
    QTest::addColumn<std::vector<int>>("takes");  // cells, numbered along the rows
    QTest::addColumn<QString>("said");

    // The blocks in play lie one to a cell in index order; the next level has a five
    // alone, in the last cell; the cursor stays in the first.
    QTest::newRow("a take, with what it uncovered")
            << only({Kolmo1, Ysi1, Ysi2}) << true << std::vector<int>{0} << "Summa 9, jäljellä 6. Alla 3.";
    QTest::newRow("a take that empties its cell")
            << only({Ysi1, Ysi2, Ysi3}) << false << std::vector<int>{1} << "Summa 9, jäljellä 6. Ruutu tyhjä.";
    QTest::newRow("the target met") << only({Viisi1, Viisi2}) << false << std::vector<int>{0, 1}
                                    << "Osui 60 tavoite 5, kenttä 2. Kohdalla tyhjä.";
    QTest::newRow("the blocks ran out") << only({Ykkonen, Kolmo1}) << false << std::vector<int>{0, 1}
                                        << "Tyhjeni 10 tavoite 5, kenttä 2. Kohdalla tyhjä.";
    QTest::newRow("the target passed, and the game over") << only({Ysi1, Ysi2}) << false << std::vector<int>{0, 1}
                                                          << "Yli miinus 15. Peli päättyi. Uusi peli F10 ja Enter.";
    QTest::newRow("a new game") << only({Ysi1, Ysi2}) << false << std::vector<int>{}
                                << "Uusi peli, pisteet 10, tavoite 10, kenttä 1. Kohdalla 9.";
}

// The announcement is composed from what the rules told: which block was taken, how
// each level ended and what was dealt next.
void TstAccessibility::everyChangeIsAnnouncedInOneSentence()
{
    QFETCH(std::vector<bool>, inPlay);
    QFETCH(bool, nineOnTheFirst);
    QFETCH(std::vector<int>, takes);
    QFETCH(QString, said);
    Cells cells = oneACell(inPlay);
    if (nineOnTheFirst)
        cells[Ysi1] = cells[std::find(inPlay.begin(), inPlay.end(), true) - inPlay.begin()];
    ScriptedRandom *random = nullptr;
    const auto window = startedGame(inPlay, cells, &random);
    random->script(dealDraws(only({Viisi3}), {}));  // the level after the first

    for (int take : takes)
        clickBoard(*window, cellCentre(take % 3, take / 3));
    QCOMPARE(window->announcer()->lastAnnounced(), said);
}

// An arrow at the edge, Space on an empty cell and S each answer in a word or a
// sentence, where the focus would otherwise leave a screen reader silent.
void TstAccessibility::keysWithNothingToTakeAnswer()
{
    const auto window = startedGame(only({Viisi1, Ysi1}), Cells(25, {1, 0}));
    window->show();
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
    Announcer *announcer = window->announcer();
    QTest::keyClick(window->windowHandle(), Qt::Key_Up);
    QCOMPARE(announcer->lastAnnounced(), QStringLiteral("Reuna."));
    QTest::keyClick(window->windowHandle(), Qt::Key_Space);  // (0, 0) is empty
    QCOMPARE(announcer->lastAnnounced(), QStringLiteral("Tyhjä."));
    QCOMPARE(window->game().sum(), 0);
    QTest::keyClick(window->windowHandle(), Qt::Key_Right);
    QTest::keyClick(window->windowHandle(), Qt::Key_Space);
    QTest::keyClick(window->windowHandle(), Qt::Key_S);
    QCOMPARE(announcer->lastAnnounced(), QStringLiteral("Pisteet 10, kenttä 1, tavoite 10, summa 9."));
    QCOMPARE(window->board()->focusedCell(), (Game::Cell{1, 0}));  // the keys moved nothing
}

// The title picture tells a screen reader nothing: the window, brought to the front
// with no game on, says how to start one, and stops once a game is on.
void TstAccessibility::titleSaysHowToStart()
{
    auto window = std::make_unique<MainWindow>(*m_audio, std::make_unique<Random>(8));
    window->startUp();
    window->show();
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
    QCOMPARE(window->announcer()->lastAnnounced(), QStringLiteral("Uusi peli F10 ja Enter."));
    window->newGameAction()->trigger();
    QVERIFY(window->announcer()->lastAnnounced().startsWith(QStringLiteral("Uusi peli, pisteet 10")));
}

// Once the game is over nothing of the board is left for a screen reader: its cells
// are not showing and none has the focus; the counters tell the final score, its
// minus read as a word.
void TstAccessibility::gameOverLeavesNoStaleBoard()
{
    const auto window = startedGame(only({Ysi1, Ysi2}), Cells(25, {0, 0}));
    window->show();
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
    QTest::keyClick(window->windowHandle(), Qt::Key_Space);
    QTest::keyClick(window->windowHandle(), Qt::Key_Space);
    QCOMPARE(window->game().score(), -15);
    QAccessibleInterface *board = QAccessible::queryAccessibleInterface(window->board());
    QVERIFY(board->state().invisible);
    QCOMPARE(board->focusChild(), nullptr);
    for (int i = 0; i < 9; ++i)
        QVERIFY(board->child(i)->state().invisible && !board->child(i)->state().focused);
    QCOMPARE(name(QAccessible::queryAccessibleInterface(window->scoreLabel())), QStringLiteral("Pisteet miinus 15"));
    // Keys in use: the menu with "Uusi" opened, and Enter is all it takes.
    QCOMPARE(window->announcer()->lastAnnounced(), QStringLiteral("Yli miinus 15. Peli päättyi. Uusi peli Enter."));
    QApplication::activePopupWidget()->close();
}

void TstAccessibility::namesFollowTheLocale_data()
{
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QStringList>("said");   // the new game, a take, the first cell, the sum
    QTest::addColumn<QStringList>("names");  // the menus, their items, a heading, the about box

    const QStringList english = {"New game, score 10, target 15, level 1. Cursor on 9.", "Sum 9, 6 to go. Beneath 5.",
                                 "5, row 1 column 1", "Sum 9"};
    const QStringList englishNames = {"File", "Help", "New", "Quit", "About", "LEVEL", "About Vormat", "Got it!"};
    QTest::newRow("en_US") << QLocale(QLocale::English, QLocale::UnitedStates) << english << englishNames;
    // Neither Finnish nor English: English, as the platform's error boxes are.
    QTest::newRow("sv_SE") << QLocale(QLocale::Swedish, QLocale::Sweden) << english << englishNames;
    QTest::newRow("C") << QLocale::c() << english << englishNames;
    QTest::newRow("fi_FI") << QLocale(QLocale::Finnish, QLocale::Finland)
                           << QStringList{"Uusi peli, pisteet 10, tavoite 15, kenttä 1. Kohdalla 9.",
                                          "Summa 9, jäljellä 6. Alla 5.", "5, rivi 1 sarake 1", "Summa 9"}
                           << QStringList{"Tiedosto",         "Ohje",  "Uusi", "Lopeta", "Tietoja", "KENTTÄ",
                                          "Tietoja Vormasta", "SELVÄ!"};
}

// What a screen reader speaks is in one language, the player's: the announcements,
// the cells, the counters and the names of the window's Finnish texts, which stay
// Finnish on the screen.
void TstAccessibility::namesFollowTheLocale()
{
    QFETCH(QLocale, locale);
    QFETCH(QStringList, said);
    QFETCH(QStringList, names);
    Application::loadTranslations(locale);
    const auto window = startedGame(only({Kolmo1, Ysi1, Viisi1}), Cells(25, {0, 0}));
    QCOMPARE(window->announcer()->lastAnnounced(), said[0]);
    clickBoard(*window, cellCentre(0, 0));
    QCOMPARE(window->announcer()->lastAnnounced(), said[1]);
    QCOMPARE(name(cell(*window, 0, 0)), said[2]);
    QCOMPARE(name(QAccessible::queryAccessibleInterface(window->sumLabel())), said[3]);

    QAccessibleInterface *menuBar = QAccessible::queryAccessibleInterface(window->menuBar());
    QStringList heard;
    for (int i = 0; i < menuBar->childCount(); ++i)
        heard << name(menuBar->child(i));
    QMenu *fileMenu = window->newGameAction()->associatedObjects().isEmpty()
                              ? nullptr
                              : qobject_cast<QMenu *>(window->newGameAction()->associatedObjects().first());
    QVERIFY(fileMenu);
    QAccessibleInterface *items = QAccessible::queryAccessibleInterface(fileMenu);
    for (int i = 0; i < items->childCount(); ++i)
        heard << name(items->child(i));
    heard << name(QAccessible::queryAccessibleInterface(window->aboutAction()));
    for (QLabel *label : window->scorePanel()->findChildren<QLabel *>())
        if (label->text() == QStringLiteral("KENTTÄ"))
            heard << name(QAccessible::queryAccessibleInterface(label));
    AboutBox about;
    heard << name(QAccessible::queryAccessibleInterface(&about))
          << name(QAccessible::queryAccessibleInterface(about.okButton()));
    QCOMPARE(heard, names);
    QCOMPARE(fileMenu->menuAction()->text(), QStringLiteral("Tiedosto"));  // as the screen shows it
    QCOMPARE(window->newGameAction()->text(), QStringLiteral("Uusi"));

    // Pressed through its interface, a renamed item does what the menu's own does.
    QAccessibleInterface *newGame = items->child(0);
    QCOMPARE(newGame->role(), QAccessible::MenuItem);
    QCOMPARE(newGame->parent(), items);
    QCOMPARE(items->indexOfChild(newGame), 0);
    newGame->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    QCOMPARE(window->game().sum(), 0);  // a new game
    QCOMPARE(window->game().level(), 1);
}

// A notification, shown anew for every announcement, even the same sentence twice,
// and never seen: no size, and under no click.
void TstAccessibility::announcementIsANotificationShownAnewAndNeverSeen()
{
    ScriptedRandom *random = nullptr;
    const auto window = startedGame(only({Viisi1}), Cells(25, {0, 0}), &random);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    Announcer *announcer = window->announcer();
    QAccessibleInterface *notification = QAccessible::queryAccessibleInterface(announcer);
    QCOMPARE(notification->role(), QAccessible::Notification);
    QVERIFY(announcer->isVisible());
    QVERIFY(announcer->size().isEmpty());
    QVERIFY(announcer->testAttribute(Qt::WA_TransparentForMouseEvents));

    QCoreApplication::processEvents();  // the announcement of the first new game
    ShowCounter counter(announcer);
    random->script(dealDraws(only({Viisi1}), Cells(25, {0, 0})));
    window->newGameAction()->trigger();
    random->script(dealDraws(only({Viisi1}), Cells(25, {0, 0})));
    window->newGameAction()->trigger();
    QCOMPARE(counter.shown, 0);  // shown once the handler has returned
    QCoreApplication::processEvents();
    QCOMPARE(counter.shown, 2);
    QCOMPARE(name(notification), QStringLiteral("Uusi peli, pisteet 10, tavoite 5, kenttä 1. Kohdalla 5."));

    // A take whose click cue fails changes nothing, and nothing is announced.
    window->cues().clickCue()->close();
    clickBoard(*window, cellCentre(0, 0));
    QCoreApplication::processEvents();
    QCOMPARE(m_errors.texts, QStringList{QStringLiteral("No MCI device open.")});
    QCOMPARE(counter.shown, 2);
    m_errors = {};
}

QTEST_MAIN(TstAccessibility)
#include "tst_accessibility.moc"
