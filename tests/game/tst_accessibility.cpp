// What a screen reader sees: the blocks a player could click, by value, and
// the numbers of the score panel; a level played through it alone.
#include "game/about.h"
#include "gamefixture.h"
#include "scriptedrandom.h"

#include <QAccessible>
#include <QLabel>
#include <QTest>

class TstAccessibility : public GameFixture
{
    Q_OBJECT

private slots:
    void onlyTheTopBlockOfACellIsPressable();
    void aLevelCanBePlayedThroughTheTree();
    void labelsAndAboutBoxAreReadable();
};

namespace {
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
        const bool pressable
                = node->actionInterface()
                  && node->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction());
        if (node->role() == QAccessible::Button && !node->state().invisible && pressable)
            buttons << node;
    }
    return buttons;
}

std::unique_ptr<TForm1> shownGame(std::uint32_t seed)
{
    auto form = std::make_unique<TForm1>(std::make_unique<Random>(seed));
    form->show();
    if (!QTest::qWaitForWindowExposed(form.get()))
        qFatal("window not shown");
    return form;
}
}  // namespace

void TstAccessibility::onlyTheTopBlockOfACellIsPressable()
{
    auto form = shownGame(21);
    QVERIFY(pressableButtons(form.get()).isEmpty());  // the board is hidden at the title

    form->Uusi1->trigger();
    QSet<QObject *> expected;
    for (int cell = 0; cell < 9; ++cell)
        if (Image *top = topBlockAt(*form, cell % 3, cell / 3))
            expected << top;
    QSet<QObject *> reported;
    for (QAccessibleInterface *button : pressableButtons(form.get())) {
        reported << button->object();
        const auto &blocks = form->blocks();
        const int index = int(std::find(blocks.begin(), blocks.end(), button->object()) - blocks.begin());
        QCOMPARE(button->text(QAccessible::Name), QString::number(TForm1::blockValue(index)));
    }
    QVERIFY(!expected.isEmpty());
    QCOMPARE(reported, expected);
}

void TstAccessibility::aLevelCanBePlayedThroughTheTree()
{
    auto form = shownGame(8);
    form->Uusi1->trigger();

    int presses = 0;
    while (form->KENTTA == 1 && form->Panel1->isVisible()) {
        const QList<QAccessibleInterface *> buttons = pressableButtons(form.get());
        if (buttons.isEmpty())
            QFAIL("no block left to press, and the level was not judged");
        const std::int32_t sum = form->SUMMA;
        QAccessibleInterface *button = buttons.first();
        const int value = button->text(QAccessible::Name).toInt();
        button->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        ++presses;
        if (form->KENTTA == 1)
            QCOMPARE(form->SUMMA, sum + value);
    }
    QVERIFY(presses > 0);
    QCOMPARE(form->KENTTA, 2);
    QVERIFY(form->PISTEET == 60 || form->PISTEET == -15);
    QCOMPARE(labels(*form), counters(*form));
}

void TstAccessibility::labelsAndAboutBoxAreReadable()
{
    const auto game = startedGame(only({Viisi1, Viisi2}), Cells(25, {0, 0}));  // one on the other
    TForm1 &form = *game;
    clickBoard(form, cellCentre(0, 0));

    QAccessibleInterface *score = QAccessible::queryAccessibleInterface(form.Label5);
    QCOMPARE(score->text(QAccessible::Name), QStringLiteral("10"));
    QCOMPARE(score->text(QAccessible::Description), QStringLiteral("Pisteet"));
    QAccessibleInterface *sum = QAccessible::queryAccessibleInterface(form.Label2);
    QCOMPARE(sum->text(QAccessible::Name), QStringLiteral("5"));
    QCOMPARE(sum->text(QAccessible::Description), QStringLiteral("Summa"));

    TAboutBox about;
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
