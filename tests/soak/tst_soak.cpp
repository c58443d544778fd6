// A long game played at random through the window: clicks anywhere on the board,
// new games, the about box opened and closed. After every handler the rules'
// invariants must hold. The cues play through this machine's own sound, as in the
// program, so that the output's threads run beside the whole game.
#include "audio/desktopaudio.h"
#include "game/aboutbox.h"
#include "gamefixture.h"
#include "rules/random.h"

#include <QPushButton>

#include <QTest>

class TstSoak : public GameFixture
{
    Q_OBJECT

private slots:
    void randomPlayKeepsTheInvariants();
};

namespace {
// The stacking order as the test keeps it for itself: the first order, bottom to
// top, with each taken block moved to the bottom. It is read neither from the
// game nor from the child list that the window's hit-testing uses.
class StackModel
{
public:
    explicit StackModel(const MainWindow &window)
        : m_window(window)
    {
        for (int index : {Ykkonen, Kolmo2,  Kolmo1,  Kolmo3,  Viisi1,  Viisi2,  Viisi3,  Viisi4, Viisi5,
                          Seitse1, Seitse2, Seitse7, Seitse6, Seitse5, Seitse4, Seitse3, Ysi1,   Ysi2,
                          Ysi7,    Ysi6,    Ysi5,    Ysi4,    Ysi3,    Ysi8,    Ysi9})
            m_stack << window.block(index);
    }

    // The shown block the player should find at a point of the board.
    Image *topAt(QPoint onBoard) const
    {
        for (auto it = m_stack.crbegin(); it != m_stack.crend(); ++it) {
            const auto index
                    = std::find(m_window.blocks().begin(), m_window.blocks().end(), *it) - m_window.blocks().begin();
            if (m_window.game().isOnBoard(index) && (*it)->geometry().contains(onBoard))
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
        if (m_window.board()->children() != children)
            return false;
        QList<QObject *> gameOrder;
        for (int index : m_window.game().stackingOrder())
            gameOrder << m_window.block(index);
        if (gameOrder != children)
            return false;
        for (int cell = 0; cell < 9; ++cell)
            if (topBlockAt(m_window, cell % 3, cell / 3) != topAt(cellCentre(cell % 3, cell / 3)))
                return false;
        return true;
    }

private:
    const MainWindow &m_window;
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
    MainWindow window(desktopAudioOutput(), std::make_unique<Random>(2026));
    window.startUp();
    AboutBox about;
    window.setAboutBox(&about);
    Random hand(77);
    StackModel stack(window);
    QVERIFY(stack.matchesTheBoard());
    window.newGameAction()->trigger();

    int hits = 0, overshoots = 0, games = 1;
    for (int click = 0; click < soakClicks(); ++click) {
        const int choice = hand.random(1000);
        const std::int32_t score = window.game().score();
        if (window.board()->isHidden() || choice == 0) {
            window.newGameAction()->trigger();
            ++games;
        } else if (choice == 1) {
            window.aboutAction()->trigger();
        } else if (choice == 2) {
            about.okButton()->click();
        } else {
            const QPoint point(hand.random(window.board()->width()), hand.random(window.board()->height()));
            Image *expected = stack.topAt(point);
            const std::int32_t sum = window.game().sum(), level = window.game().level();
            clickBoard(window, point);
            if (expected) {
                // Its value added, or the level judged and the next one dealt.
                const auto index = int(std::find(window.blocks().begin(), window.blocks().end(), expected)
                                       - window.blocks().begin());
                QVERIFY(window.game().sum() == sum + Game::blockValue(index) || window.game().level() != level);
                stack.take(expected);
            } else {
                QCOMPARE(window.game().sum(), sum);
            }
            hits += window.game().score() == score + 50;
            overshoots += window.game().score() == score - 25;
        }

        QVERIFY(window.game().sum() <= window.game().target());
        QVERIFY(window.game().target() % 5 == 0 && window.game().target() >= 0 && window.game().target() <= 125);
        if (!window.board()->isHidden())
            QVERIFY((window.game().score() - 10) % 25 == 0 && window.game().score() >= 10);
        QCOMPARE(labels(window), counters(window));
        for (int i = 0; i < Game::blockCount; ++i)
            QCOMPARE(!window.blocks()[i]->isHidden(), window.game().isOnBoard(i));
        QVERIFY(stack.matchesTheBoard());
    }
    QVERIFY(hits > 0 && overshoots > 0 && games > 1);
    qInfo("%d games, %d targets met, %d passed", games, hits, overshoots);
}

QTEST_MAIN(TstSoak)
#include "tst_soak.moc"
