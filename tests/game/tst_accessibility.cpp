// What a screen reader sees: the blocks a player could click, by value, and
// the numbers of the score panel; a level played through it alone.
#include "game/aboutbox.h"
#include "gamefixture.h"
#include "scriptedrandom.h"

#include <QAccessible>
#include <QLabel>
#include <QTest>

// Walks the accessibility tree that Qt builds for a window and compares what it reports with the
// game's own state. The helpers flatten the tree into a list, then keep the visible buttons that
// offer a press action. One test matches those buttons against the top block of each cell, another
// presses them until the level is judged, and the last reads the names and descriptions of labels
// and of the about box. A window has to be shown first, since invisible buttons are filtered out.
class TstAccessibility : public GameFixture
{
    Q_OBJECT

private slots:
    void onlyTheTopBlockOfACellIsPressable();
    void aLevelCanBePlayedThroughTheTree();
    void labelsAndAboutBoxAreReadable();
};

namespace {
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

QList<QAccessibleInterface *> pressableButtons(QWidget *window)
{
    QList<QAccessibleInterface *> buttons;
    for (QAccessibleInterface *node : tree(window)) {
        // A node without actions returns a null action interface, so that is tested before the
        // action names are read.
        const bool pressable
                = node->actionInterface()
                  && node->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction());
        if (node->role() == QAccessible::Button && !node->state().invisible && pressable)
            buttons << node;
    }
    return buttons;
}

std::unique_ptr<MainWindow> shownGame(std::uint32_t seed)
{
    auto window = std::make_unique<MainWindow>(std::make_unique<Random>(seed));
    window->show();
    // QVERIFY returns without a value and so cannot be used in a function that returns a window;
    // qFatal ends the run instead.
    if (!QTest::qWaitForWindowExposed(window.get()))
        qFatal("window not shown");
    return window;
}
}  // namespace

void TstAccessibility::onlyTheTopBlockOfACellIsPressable()
{
    auto window = shownGame(21);
    QVERIFY(pressableButtons(window.get()).isEmpty());  // the board is hidden at the title

    window->newGameAction()->trigger();
    QSet<QObject *> expected;
    // Cells are numbered along the rows: cell 5 is column 2, row 1.
    for (int cell = 0; cell < 9; ++cell)
        if (Image *top = topBlockAt(*window, cell % 3, cell / 3))
            expected << top;
    QSet<QObject *> reported;
    for (QAccessibleInterface *button : pressableButtons(window.get())) {
        reported << button->object();
        const auto &blocks = window->blocks();
        const int index = int(std::find(blocks.begin(), blocks.end(), button->object()) - blocks.begin());
        QCOMPARE(button->text(QAccessible::Name), QString::number(Game::blockValue(index)));
    }
    // Without this, two empty sets would compare equal and the test would pass with nothing on the
    // board.
    QVERIFY(!expected.isEmpty());
    QCOMPARE(reported, expected);
}

void TstAccessibility::aLevelCanBePlayedThroughTheTree()
{
    auto window = shownGame(8);
    window->newGameAction()->trigger();

    int presses = 0;
    while (window->game().level() == 1 && window->board()->isVisible()) {
        // The list is rebuilt for each press, because taking a block hides it and may uncover
        // another.
        const QList<QAccessibleInterface *> buttons = pressableButtons(window.get());
        if (buttons.isEmpty())
            QFAIL("no block left to press, and the level was not judged");
        const std::int32_t sum = window->game().sum();
        QAccessibleInterface *button = buttons.first();
        const int value = button->text(QAccessible::Name).toInt();
        button->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        ++presses;
        // Judging deals the next level and sets the sum back to 0, so the sum can be checked only
        // while level 1 lasts.
        if (window->game().level() == 1)
            QCOMPARE(window->game().sum(), sum + value);
    }
    QVERIFY(presses > 0);
    QCOMPARE(window->game().level(), 2);
    // From the starting 10, a met target adds 50 and a passed one takes 25; either way level 2 is
    // dealt.
    QVERIFY(window->game().score() == 60 || window->game().score() == -15);
    QCOMPARE(labels(*window), counters(*window));
}

void TstAccessibility::labelsAndAboutBoxAreReadable()
{
    const auto started = startedGame(only({Viisi1, Viisi2}), Cells(25, {0, 0}));  // one on the other
    MainWindow &window = *started;
    // Takes one five of a target of 10: the sum becomes 5, and the score stays at its starting 10
    // because nothing is judged yet.
    clickBoard(window, cellCentre(0, 0));

    QAccessibleInterface *score = QAccessible::queryAccessibleInterface(window.scoreLabel());
    QCOMPARE(score->text(QAccessible::Name), QStringLiteral("10"));
    QCOMPARE(score->text(QAccessible::Description), QStringLiteral("Pisteet"));
    QAccessibleInterface *sum = QAccessible::queryAccessibleInterface(window.sumLabel());
    QCOMPARE(sum->text(QAccessible::Name), QStringLiteral("5"));
    QCOMPARE(sum->text(QAccessible::Description), QStringLiteral("Summa"));

    AboutBox about;
    about.show();
    QVERIFY(QTest::qWaitForWindowExposed(&about));
    QStringList texts;
    for (QAccessibleInterface *node : tree(&about))
        texts << node->text(QAccessible::Name);
    QVERIFY(texts.contains(QStringLiteral("Vormat")));
    QVERIFY(texts.contains(QStringLiteral("SELVÄ!")));
    QVERIFY(texts.contains(QStringLiteral("Ohje: Yritä saada tavoitepistesumma klikkailemalla numeroituja vormia. Jos "
                                          "tavoite arvo ylittyy, pisteesi vähenevät ja kenelläkään ei ole enää "
                                          "hauskaa...")));
    QVERIFY(pressableButtons(&about).size() == 1);  // its tiles are pictures, not buttons
}

QTEST_MAIN(TstAccessibility)
#include "tst_accessibility.moc"
