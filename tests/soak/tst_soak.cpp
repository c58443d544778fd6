// A long game played at random through the window: clicks anywhere on the board,
// new games, the about box opened and closed. After every handler the rules'
// invariants must hold.
#include "game/about.h"
#include "gamefixture.h"
#include "platform/random.h"

#include <QPushButton>

#include <QTest>

class TstSoak : public GameFixture
{
    Q_OBJECT

private slots:
    void randomPlayKeepsTheInvariants();
};

namespace {
// The stacking order as the test keeps it for itself: the window definition's
// order, bottom to top, with each taken block moved to the bottom. It is not read
// from the child list that the window's hit-testing uses.
class StackModel
{
public:
    explicit StackModel(const TForm1 &form)
        : m_form(form)
    {
        for (const char *name :
             {"YKKONEN", "KOLMO2",  "KOLMO1",  "KOLMO3",  "VIISI1",  "VIISI2",  "VIISI3",  "VIISI4", "VIISI5",
              "SEITSE1", "SEITSE2", "SEITSE7", "SEITSE6", "SEITSE5", "SEITSE4", "SEITSE3", "YSI1",   "YSI2",
              "YSI7",    "YSI6",    "YSI5",    "YSI4",    "YSI3",    "YSI8",    "YSI9"})
            m_stack << form.Panel1->findChild<Image *>(QLatin1String(name));
    }

    // The shown block the player should find at a point of the board.
    Image *topAt(QPoint onBoard) const
    {
        for (auto it = m_stack.crbegin(); it != m_stack.crend(); ++it) {
            const auto index = std::find(m_form.blocks().begin(), m_form.blocks().end(), *it) - m_form.blocks().begin();
            if (m_form.NAKYVAT[index] && (*it)->geometry().contains(onBoard))
                return *it;
        }
        return nullptr;
    }

    void take(Image *block)
    {
        m_stack.removeOne(block);
        m_stack.prepend(block);
    }

    bool matchesTheBoard() const
    {
        QList<QObject *> children;
        for (Image *block : m_stack)
            children << block;
        if (m_form.Panel1->children() != children)
            return false;
        for (int cell = 0; cell < 9; ++cell)
            if (topBlockAt(m_form, cell % 3, cell / 3) != topAt(cellCentre(cell % 3, cell / 3)))
                return false;
        return true;
    }

private:
    const TForm1 &m_form;
    QList<Image *> m_stack;
};

int soakClicks()
{
    const int fromEnvironment = qEnvironmentVariableIntValue("VORMAT_SOAK_CLICKS");
    return fromEnvironment > 0 ? fromEnvironment : 100000;
}
}  // namespace

void TstSoak::randomPlayKeepsTheInvariants()
{
    TForm1 form(std::make_unique<Random>(2026));
    TAboutBox about;
    form.setAboutBox(&about);
    Random hand(77);
    StackModel stack(form);
    QVERIFY(stack.matchesTheBoard());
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
            const QPoint point(hand.random(form.Panel1->width()), hand.random(form.Panel1->height()));
            Image *expected = stack.topAt(point);
            const std::int32_t sum = form.SUMMA, level = form.KENTTA;
            clickBoard(form, point);
            if (expected) {
                // Its value added, or the level judged and the next one dealt.
                const auto index
                        = int(std::find(form.blocks().begin(), form.blocks().end(), expected) - form.blocks().begin());
                QVERIFY(form.SUMMA == sum + TForm1::blockValue(index) || form.KENTTA != level);
                stack.take(expected);
            } else {
                QCOMPARE(form.SUMMA, sum);
            }
            hits += form.PISTEET == score + 50;
            overshoots += form.PISTEET == score - 25;
        }

        QVERIFY(form.SUMMA <= form.TAVOITE);
        QVERIFY(form.TAVOITE % 5 == 0 && form.TAVOITE >= 0 && form.TAVOITE <= 125);
        if (!form.Panel1->isHidden())
            QVERIFY((form.PISTEET - 10) % 25 == 0 && form.PISTEET >= 10);
        QCOMPARE(labels(form), counters(form));
        for (int i = 0; i < TForm1::blockCount; ++i)
            QCOMPARE(!form.blocks()[i]->isHidden(), form.NAKYVAT[i]);
        QVERIFY(stack.matchesTheBoard());
    }
    QVERIFY(hits > 0 && overshoots > 0 && games > 1);
    qInfo("%d games, %d targets met, %d passed", games, hits, overshoots);
}

QTEST_MAIN(TstSoak)
#include "tst_soak.moc"
