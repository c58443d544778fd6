// What a screen reader sees and hears, read from the accessibility interface as
// assistive technology reads it: the board as nine cells named by place and top
// block, kept up to date as blocks come and go; the counters named with what they
// count; and after each change that matters, one announcement.
#include "announcer.h"
#include "gamefixture.h"
#include "scriptedrandom.h"

#include "game/aboutbox.h"
#include "platform/application.h"

#include <QAccessible>
#include <QLabel>
#include <QTest>

class TstAccessibility : public GameFixture
{
    Q_OBJECT

private slots:
    void cleanup();

    void boardIsNineCellsNamedByPlaceAndTopBlock();
    void focusAndNamesFollowTheKeys();
    void aLevelCanBePlayedThroughTheCells();
    void countersAndAboutBoxAreReadable();
    void everyChangeIsAnnouncedInOneSentence_data();
    void everyChangeIsAnnouncedInOneSentence();
    void announcementsFollowTheLocale();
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

void TstAccessibility::cleanup()
{
    Application::loadTranslations(QLocale::c());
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
    QCOMPARE(name(nine[1]), QStringLiteral("Rivi 1, sarake 2: 9"));
    QCOMPARE(name(nine[6]), QStringLiteral("Rivi 3, sarake 1: 5"));
    QCOMPARE(name(nine[4]), QStringLiteral("Rivi 2, sarake 2: tyhjä"));
    for (QAccessibleInterface *node : tree(window.get()))
        QVERIFY2(!qobject_cast<Image *>(node->object()) || node->object() == window->titlePicture(),
                 qPrintable(name(node)));

    press(nine[1]);
    QCOMPARE(name(nine[1]), QStringLiteral("Rivi 1, sarake 2: 3"));
    press(nine[1]);
    press(nine[6]);  // the level's end: a new deal
    QCOMPARE(window->game().level(), 2);
    for (int i = 0; i < 9; ++i) {
        QCOMPARE(board->child(i), nine[i]);
        const int top = window->game().topBlockAt(Board::cellAt(i));
        QVERIFY(name(nine[i]).endsWith(top < 0 ? QStringLiteral("tyhjä") : QString::number(Game::blockValue(top))));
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
    QCOMPARE(name(board->focusChild()), QStringLiteral("Rivi 1, sarake 1: 7"));

    QTest::keyClick(window->windowHandle(), Qt::Key_Right);
    QCOMPARE(board->focusChild(), cell(*window, 1, 0));
    QVERIFY(!cell(*window, 0, 0)->state().focused && cell(*window, 1, 0)->state().focused);
    QTest::keyClick(window->windowHandle(), Qt::Key_Space);  // the cell's only block
    QCOMPARE(name(board->focusChild()), QStringLiteral("Rivi 1, sarake 2: tyhjä"));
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
            if (!name(cell(*window, i % 3, i / 3)).endsWith(QStringLiteral("tyhjä")))
                found = cell(*window, i % 3, i / 3);
        if (!found)
            QFAIL("no block left to press, and the level was not judged");
        const std::int32_t sum = window->game().sum();
        const int value = name(found).section(QLatin1Char(' '), -1).toInt();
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
    const auto readOut = [](QLabel *label) { return name(QAccessible::queryAccessibleInterface(label)); };
    QCOMPARE(readOut(window.scoreLabel()), QStringLiteral("Pisteet 10"));
    QCOMPARE(readOut(window.levelLabel()), QStringLiteral("Kenttä 1"));
    QCOMPARE(readOut(window.targetLabel()), QStringLiteral("Tavoite 10"));
    QCOMPARE(readOut(window.sumLabel()), QStringLiteral("Summa 5"));
    QCOMPARE(window.sumLabel()->text(), QStringLiteral("5"));  // the screen shows the number alone

    AboutBox about;
    about.show();
    QVERIFY(QTest::qWaitForWindowExposed(&about));
    QStringList texts;
    for (QAccessibleInterface *node : tree(&about))
        texts << name(node);
    QVERIFY(texts.contains(QStringLiteral("Vormat")));
    QVERIFY(texts.contains(QStringLiteral("SELVÄ!")));
    QVERIFY(texts.contains(QStringLiteral("Ohje: Yritä saada tavoitepistesumma klikkailemalla numeroituja vormia. Jos "
                                          "tavoite arvo ylittyy, pisteesi vähenevät ja kenelläkään ei ole enää "
                                          "hauskaa...")));
}

void TstAccessibility::everyChangeIsAnnouncedInOneSentence_data()
{
    QTest::addColumn<std::vector<bool>>("inPlay");
    QTest::addColumn<bool>("nineOnTheFirst");     // the first nine lies on the first block in play
    QTest::addColumn<std::vector<int>>("takes");  // cells, numbered along the rows
    QTest::addColumn<QString>("said");

    // The blocks in play lie one to a cell in index order; the next level has a five alone.
    QTest::newRow("a take, with what it uncovered")
            << only({Kolmo1, Ysi1, Ysi2}) << true << std::vector<int>{0} << "Otit 9. Summa 9, tavoite 15. Alla 3.";
    QTest::newRow("a take that empties its cell") << only({Ysi1, Ysi2, Ysi3}) << false << std::vector<int>{1}
                                                  << "Otit 9. Summa 9, tavoite 15. Ruutu on nyt tyhjä.";
    QTest::newRow("the target met") << only({Viisi1, Viisi2}) << false << std::vector<int>{0, 1}
                                    << "Otit 5. Summa 10, tavoite 10. Tavoite saavutettu, 50 pistettä lisää: "
                                       "pisteet 60, uusi tavoite 5.";
    QTest::newRow("the target passed, and the game over")
            << only({Ysi1, Ysi2}) << false << std::vector<int>{0, 1}
            << "Otit 9. Summa 18, tavoite 10. Tavoite ylittyi, 25 pistettä pois: pisteet -15. Peli päättyi, "
               "pisteet -15.";
    QTest::newRow("a new game") << only({Ysi1, Ysi2}) << false << std::vector<int>{}
                                << "Uusi peli: pisteet 10, tavoite 10.";
}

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

void TstAccessibility::announcementsFollowTheLocale()
{
    Application::loadTranslations(QLocale(QLocale::English, QLocale::UnitedStates));
    const auto window = startedGame(only({Kolmo1, Ysi1, Viisi1}), Cells(25, {0, 0}));
    QCOMPARE(window->announcer()->lastAnnounced(), QStringLiteral("New game: score 10, target 15."));
    clickBoard(*window, cellCentre(0, 0));
    QCOMPARE(window->announcer()->lastAnnounced(), QStringLiteral("You took 9. Sum 9, target 15. Beneath it, 5."));
    QCOMPARE(name(cell(*window, 0, 0)), QStringLiteral("Row 1, column 1: 5"));
    QCOMPARE(name(QAccessible::queryAccessibleInterface(window->sumLabel())), QStringLiteral("Sum 9"));

    Application::loadTranslations(QLocale(QLocale::German, QLocale::Germany));  // none: Finnish, as written
    clickBoard(*window, cellCentre(0, 0));
    QCOMPARE(window->announcer()->lastAnnounced(), QStringLiteral("Otit 5. Summa 14, tavoite 15. Alla 3."));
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

    ShowCounter counter(announcer);
    random->script(dealDraws(only({Viisi1}), Cells(25, {0, 0})));
    window->newGameAction()->trigger();
    random->script(dealDraws(only({Viisi1}), Cells(25, {0, 0})));
    window->newGameAction()->trigger();
    QCOMPARE(counter.shown, 2);
    QCOMPARE(name(notification), QStringLiteral("Uusi peli: pisteet 10, tavoite 5."));

    // A take whose click cue fails changes nothing, and nothing is announced.
    window->cues().clickCue()->close();
    clickBoard(*window, cellCentre(0, 0));
    QCOMPARE(m_errors.texts, QStringList{QStringLiteral("No MCI device open.")});
    QCOMPARE(counter.shown, 2);
    m_errors = {};
}

QTEST_MAIN(TstAccessibility)
#include "tst_accessibility.moc"
