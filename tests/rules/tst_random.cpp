// The game's chance: draws within their bounds, and one seed the same draws with
// every compiler and standard library.
#include "rules/random.h"

#include <QTest>

#include <set>

class TstRandom : public QObject
{
    Q_OBJECT

private slots:
    void randomStaysBelowItsBound();
    void randomGivesTheSameDrawsEverywhere_data();
    void randomGivesTheSameDrawsEverywhere();
};

void TstRandom::randomStaysBelowItsBound()
{
    Random random;
    random.randomize();
    std::set<int> seen;
    for (int i = 0; i < 2000; ++i) {
        const int n = 1 + i % 5;
        const int draw = random.random(n);
        QVERIFY2(draw >= 0 && draw < n, qPrintable(QStringLiteral("%1 drawn below %2").arg(draw).arg(n)));
        if (n == 3)
            seen.insert(draw);
    }
    QCOMPARE(seen, (std::set<int>{0, 1, 2}));
}

// A seed must deal the same game with every standard library. The expected
// draws come from a separate model of std::mt19937 (checked against its
// 10000th value for the default seed) and the rule: a raw 32-bit value in the
// top partial bucket of n is drawn again, otherwise the draw is raw % n.
void TstRandom::randomGivesTheSameDrawsEverywhere_data()
{
    QTest::addColumn<bool>("randomized");
    QTest::addColumn<QList<int>>("bounds");
    QTest::addColumn<QList<int>>("draws");
    QTest::newRow("coin") << false << QList<int>(10, 2) << QList<int>{0, 1, 0, 0, 0, 1, 0, 0, 0, 1};
    QTest::newRow("three") << false << QList<int>(10, 3) << QList<int>{0, 2, 1, 1, 0, 2, 1, 2, 1, 2};
    QTest::newRow("six") << false << QList<int>(10, 6) << QList<int>{0, 5, 4, 4, 0, 5, 4, 2, 4, 5};
    QTest::newRow("nine") << false << QList<int>(10, 9) << QList<int>{6, 5, 7, 4, 0, 2, 7, 5, 4, 2};
    // A third of the raw values lie in the partial bucket: the 2nd, 3rd, 5th
    // and 6th raw values are thrown away (plain raw % n would give 557814535 second).
    QTest::newRow("large, raw values drawn again")
            << false << QList<int>(5, 1431655766)
            << QList<int>{176981776, 787846414, 1139562854, 1131796158, 670094950};
    // A fixed seed makes a game replayable, so seeding from the clock keeps it.
    QTest::newRow("seeded from the clock") << true << QList<int>(10, 9) << QList<int>{6, 5, 7, 4, 0, 2, 7, 5, 4, 2};
    QTest::newRow("one takes nothing from the engine")
            << false << QList<int>{1, 9, 1, 1, 9} << QList<int>{0, 6, 0, 0, 5};
}

void TstRandom::randomGivesTheSameDrawsEverywhere()
{
    QFETCH(bool, randomized);
    QFETCH(QList<int>, bounds);
    QFETCH(QList<int>, draws);
    Random random(42);
    if (randomized)
        random.randomize();
    QList<int> drawn;
    for (int n : bounds)
        drawn << random.random(n);
    QCOMPARE(drawn, draws);
}

QTEST_APPLESS_MAIN(TstRandom)
#include "tst_random.moc"
