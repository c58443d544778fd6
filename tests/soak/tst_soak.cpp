// A long game played at random through the window: clicks anywhere on the board,
// new games, the about box opened and closed. After every handler the rules'
// invariants must hold.
#include "about.h"
#include "gamefixture.h"
#include "random.h"

#include <QPushButton>

#include <QTest>

class SoakTests : public QObject
{
    Q_OBJECT

private slots:
    void randomPlayKeepsTheInvariants();
};

namespace {
// The shown block the player should see in each cell: the highest one in the
// stacking order whose flag is set. Empty cells show the board.
bool cellsShowTheirTopShownBlock(const TForm1 &form)
{
    const QObjectList stack = form.Panel1->children();
    for (int cell = 0; cell < 9; ++cell) {
        const QPoint corner(64 * (cell % 3) + 8, 64 * (cell / 3) + 8);
        QObject *expected = nullptr;
        for (QObject *child : stack) {
            const auto it = std::find(form.blocks().begin(), form.blocks().end(), child);
            if (it != form.blocks().end() && (*it)->pos() == corner && form.NAKYVAT[it - form.blocks().begin()])
                expected = child;
        }
        if (topBlockAt(form, cell % 3, cell / 3) != expected)
            return false;
    }
    return true;
}

int soakClicks()
{
    const int fromEnvironment = qEnvironmentVariableIntValue("VORMAT_SOAK_CLICKS");
    return fromEnvironment > 0 ? fromEnvironment : 100000;
}
} // namespace

void SoakTests::randomPlayKeepsTheInvariants()
{
    SoundFolder sounds;
    ErrorLog errors;
    TForm1 form(std::make_unique<Random>(2026));
    TAboutBox about;
    Random hand(77);
    form.Uusi1->trigger();

    int hits = 0, overshoots = 0, games = 1;
    for (int click = 0; click < soakClicks(); ++click) {
        const int choice = hand.random(1000);
        const std::int32_t score = form.PISTEET;
        if (form.Panel1->isHidden() || choice == 0) {
            form.Uusi1->trigger();
            ++games;
        } else if (choice == 1) {
            form.Tietoja2->trigger();
        } else if (choice == 2) {
            about.OKButton->click();
        } else {
            clickBoard(form, QPoint(hand.random(form.Panel1->width()), hand.random(form.Panel1->height())));
            hits += form.PISTEET == score + 50;
            overshoots += form.PISTEET == score - 25;
        }

        QVERIFY(form.SUMMA <= form.TAVOITE);
        QVERIFY(form.TAVOITE % 5 == 0 && form.TAVOITE >= 0 && form.TAVOITE <= 125);
        if (!form.Panel1->isHidden())
            QVERIFY((form.PISTEET - 10) % 25 == 0 && form.PISTEET >= 10);
        QCOMPARE(labels(form), counters(form));
        for (int i = 0; i < TForm1::BlockCount; ++i)
            QCOMPARE(!form.blocks()[i]->isHidden(), form.NAKYVAT[i]);
        QVERIFY(cellsShowTheirTopShownBlock(form));
    }
    QVERIFY(errors.texts.isEmpty());
    QVERIFY(hits > 0 && overshoots > 0 && games > 1);
    qInfo("%d games, %d targets met, %d passed", games, hits, overshoots);
}

QTEST_MAIN(SoakTests)
#include "tst_soak.moc"
