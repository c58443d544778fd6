// Dealing a level from scripted draws: who takes part, the target, where each
// block lands, and the order in which the generator is asked.
#include "gamefixture.h"
#include "platform/image.h"
#include "scriptedrandom.h"

#include <QTest>

class TstDealing : public GameFixture
{
    Q_OBJECT

private slots:
    void startUpDealsOnceBehindHiddenPanels();
    void startUpScoresOnFromTheLoadedScore();
    void dealFollowsTheDraws_data();
    void dealFollowsTheDraws();
    void levelWithNothingInPlayIsMetAtOnce();
    void manySeedsKeepTheInvariants();
};

namespace {
std::unique_ptr<ScriptedRandom> scripted(const std::vector<int> &draws, ScriptedRandom **view)
{
    auto random = std::make_unique<ScriptedRandom>(draws);
    *view = random.get();
    return random;
}

std::vector<int> oneDealOfDraws()
{
    std::vector<int> asked(25, 2);
    asked.insert(asked.end(), 50, 3);
    return asked;
}
}  // namespace

void TstDealing::startUpDealsOnceBehindHiddenPanels()
{
    ScriptedRandom *random;
    TForm1 form(scripted(dealDraws({true, true, false, true}, {}), &random));

    QVERIFY(errors.texts.isEmpty());
    QCOMPARE(random->randomizeCount, 1);
    QCOMPARE(random->asked, oneDealOfDraws());
    QCOMPARE(form.KENTTA, 1);
    QCOMPARE(form.TAVOITE, 15);
    QCOMPARE(form.PISTEET, 10);
    QVERIFY(form.Panel1->isHidden());
    QVERIFY(form.Panel2->isHidden());
    QVERIFY(form.MediaPlayer3->isPlaying());
    QCOMPARE(labels(form), counters(form));
}

// A first deal with nothing in play is judged met inside start-up: the 50 points
// are added to the score the game was loaded with, and start-up sets no score
// after it.
void TstDealing::startUpScoresOnFromTheLoadedScore()
{
    ScriptedRandom *random;
    TForm1 form(scripted(dealDraws({}, {}), &random));
    random->script(dealDraws({true}, {}));

    QVERIFY(errors.texts.isEmpty());
    QCOMPARE(form.PISTEET, 60);
    QCOMPARE(form.KENTTA, 2);
    QCOMPARE(labels(form).score, QStringLiteral("60"));
    QVERIFY(form.MediaPlayer2->isPlaying());
    QVERIFY(form.Panel1->isHidden());
}

void TstDealing::dealFollowsTheDraws_data()
{
    QTest::addColumn<std::vector<bool>>("inPlay");
    QTest::addColumn<Cells>("cells");

    Cells spread;
    for (int i = 0; i < 25; ++i)
        spread.push_back({i % 3, (i / 3) % 3});
    QTest::newRow("all in play") << std::vector<bool>(25, true) << spread;
    QTest::newRow("only the one") << std::vector<bool>{true} << Cells(25, {1, 2});
    std::vector<bool> nines(25, false);
    std::fill(nines.begin() + Ysi1, nines.end(), true);
    QTest::newRow("only the nines") << nines << spread;
    std::vector<bool> alternate;
    for (int i = 0; i < 25; ++i)
        alternate.push_back(i % 2 == 1);
    QTest::newRow("every other") << alternate << Cells(25, {0, 0});
}

void TstDealing::dealFollowsTheDraws()
{
    QFETCH(std::vector<bool>, inPlay);
    QFETCH(Cells, cells);
    inPlay.resize(25, false);

    ScriptedRandom *random;
    TForm1 form(scripted(dealDraws({true}, {}), &random));
    form.Uusi1->trigger();  // a new game; its deal takes the draws scripted next
    random->asked.clear();
    random->script(dealDraws(inPlay, cells));
    form.ALUSTA();

    QCOMPARE(random->asked, oneDealOfDraws());
    const int count = int(std::count(inPlay.begin(), inPlay.end(), true));
    QCOMPARE(form.TAVOITE, 5 * count);
    QCOMPARE(form.SUMMA, 0);
    QCOMPARE(form.KENTTA, 2);
    for (int i = 0; i < 25; ++i) {
        Image *block = form.blocks()[i];
        QCOMPARE(form.NAKYVAT[i], bool(inPlay[i]));
        QCOMPARE(!block->isHidden(), bool(inPlay[i]));
        QCOMPARE(block->pos(), QPoint(64 * cells[i].first + 8, 64 * cells[i].second + 8));
    }
    QCOMPARE(labels(form), counters(form));
}

// A level whose every coin says "out" has target 0 = sum: the showing at the end
// of its deal judges it met, scores 50 and deals again, all in one go.
void TstDealing::levelWithNothingInPlayIsMetAtOnce()
{
    ScriptedRandom *random;
    TForm1 form(scripted(dealDraws({true}, {}), &random));
    form.Uusi1->trigger();
    random->asked.clear();
    random->script(dealDraws({}, {}));
    random->script(dealDraws({false, false, false, false, true}, Cells(25, {1, 1})));
    form.ALUSTA();

    std::vector<int> twoDeals = oneDealOfDraws();
    twoDeals.insert(twoDeals.end(), twoDeals.begin(), twoDeals.end());
    QCOMPARE(random->asked, twoDeals);
    QCOMPARE(form.PISTEET, 60);
    QCOMPARE(form.KENTTA, 3);
    QCOMPARE(form.TAVOITE, 5);
    QVERIFY(!form.VIISI1->isHidden());
    QVERIFY(form.MediaPlayer2->isPlaying());
    QCOMPARE(labels(form), counters(form));
}

// Whole games from many seeds, played by clicking cells at random through the
// window, hold the rules' invariants after every click.
void TstDealing::manySeedsKeepTheInvariants()
{
    int taken = 0, gamesOver = 0, highScore = 0;
    for (std::uint32_t seed = 1; seed <= 40; ++seed) {
        TForm1 form(std::make_unique<Random>(seed));
        Random hand(seed + 1000);
        form.Uusi1->trigger();
        for (int click = 0; click < 150 && !form.Panel1->isHidden(); ++click) {
            const int column = hand.random(3), row = hand.random(3);
            const bool blockThere = topBlockAt(form, column, row) != nullptr;
            const Labels before = labels(form);
            clickBoard(form, cellCentre(column, row));

            if (!blockThere)
                QCOMPARE(labels(form), before);
            else
                ++taken;
            QVERIFY(form.SUMMA <= form.TAVOITE);
            QVERIFY(form.TAVOITE % 5 == 0 && form.TAVOITE >= 0 && form.TAVOITE <= 125);
            QCOMPARE(labels(form), counters(form));
            if (!form.Panel1->isHidden())
                QCOMPARE((form.PISTEET - 10) % 25, 0);
            else
                QCOMPARE(form.PISTEET, -15);
            highScore = std::max(highScore, form.PISTEET);
        }
        gamesOver += form.Panel1->isHidden();
        QVERIFY(errors.texts.isEmpty());
    }
    // The games really were played: blocks taken, targets met and games lost.
    QVERIFY(taken > 300);
    QVERIFY(highScore >= 60);
    QVERIFY(gamesOver > 0);
    qInfo("%d blocks taken, %d games lost, best score %d", taken, gamesOver, highScore);
}

QTEST_MAIN(TstDealing)
#include "tst_dealing.moc"
