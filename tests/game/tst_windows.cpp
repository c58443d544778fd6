// The windows as the player sees them: sizes and places, texts, menus, the
// pointer over blocks, and the about box beside a running game.
#include "game/aboutbox.h"
#include "gamefixture.h"
#include "scriptedrandom.h"

#include <array>
#include <set>

#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

class TstWindows : public GameFixture
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void mainWindowHasAFixedClientArea();
    void windowsAndCuesAreKnownByTheirClass();
    void titleStateShowsOnlyThePictureAndMenu();
    void boardAndScorePanelShowWhereThePlayerFindsThem();
    void scorePanelLabelsLookAsDefined_data();
    void scorePanelLabelsLookAsDefined();
    void blocksAreStackedInTheirDefinedOrder();
    void menusHaveNoAcceleratorsOrShortcuts();
    void pointerIsAHandOnlyOverBlocks();
    void negativeScoreFitsCentred();
    void aboutBoxShowsBesideTheGame();
    void aboutBoxShowsItsTextsTilesAndColours();
    void aboutBoxClosesToHidden_data();
    void aboutBoxClosesToHidden();
    void quittingWithAboutBoxOpenEndsTheLoop();
    void tietojaIsDisabledWithoutAnAboutBox();

private:
    std::unique_ptr<MainWindow> m_window;
    std::unique_ptr<AboutBox> m_about;
};

void TstWindows::init()
{
    GameFixture::init();
    m_window = std::make_unique<MainWindow>(*m_audio, std::make_unique<Random>(5));
    m_window->startUp();
    m_about = std::make_unique<AboutBox>();
    m_window->setAboutBox(m_about.get());
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
}

void TstWindows::cleanup()
{
    m_about.reset();
    m_window.reset();
    GameFixture::cleanup();
}

void TstWindows::mainWindowHasAFixedClientArea()
{
    MainWindow &window = *m_window;
    QCOMPARE(window.windowTitle(), QStringLiteral("VORMAT"));
    QCOMPARE(window.centralWidget()->geometry(), QRect(QPoint(0, window.menuBar()->height()), QSize(367, 241)));
    QCOMPARE(window.minimumSize(), window.maximumSize());
    QVERIFY(!(window.windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
    QVERIFY(window.windowFlags() & Qt::WindowCloseButtonHint);
    const QImage icon = QImage(QStringLiteral(VORMAT_PICTURES_DIR "/icon.png"))
                                .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QImage shownIcon = window.windowIcon().pixmap(icon.size()).toImage().convertToFormat(icon.format());
    QCOMPARE(shownIcon, icon);
}

// Without Q_OBJECT a class borrows its base's meta-object: qobject_cast and
// findChild<T> then accept any object of the base class.
void TstWindows::windowsAndCuesAreKnownByTheirClass()
{
    QCOMPARE(m_window->metaObject()->className(), "MainWindow");
    QCOMPARE(m_about->metaObject()->className(), "AboutBox");
    const QList<MediaPlayer *> cues = m_window->findChildren<MediaPlayer *>();
    QCOMPARE(cues, (QList<MediaPlayer *>{m_window->cues().overshootCue(), m_window->cues().hitCue(),
                                         m_window->cues().startCue(), m_window->cues().clickCue()}));
}

void TstWindows::titleStateShowsOnlyThePictureAndMenu()
{
    MainWindow &window = *m_window;
    QVERIFY(window.board()->isHidden() && window.scorePanel()->isHidden());
    const QImage screen = window.centralWidget()->grab().toImage();
    const QImage title = QImage(QStringLiteral(VORMAT_PICTURES_DIR "/title.png")).convertToFormat(screen.format());
    // The title picture hangs two pixels over the top left corner.
    QCOMPARE(screen, title.copy(2, 2, 367, 241));
}

// Read from the window's pixels: the board's green and the score panel's grey
// show where the player, and the end-to-end tests' screen reader
// (tests/e2e/screen.py), find them, with the title picture all around.
void TstWindows::boardAndScorePanelShowWhereThePlayerFindsThem()
{
    m_window->newGameAction()->trigger();
    const QImage shown = m_window->centralWidget()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QImage title = QImage(QStringLiteral(VORMAT_PICTURES_DIR "/title.png")).convertToFormat(shown.format());
    const QPoint board(18, 18), panel(248, 8);

    // Spots of the board that no block can cover, and of the panel that no label covers.
    for (const QPoint spot : {QPoint(4, 4), QPoint(70, 100), QPoint(134, 30), QPoint(100, 134), QPoint(200, 200)})
        QCOMPARE(QColor(shown.pixel(board + spot)), QColor(0, 128, 0));
    for (const QPoint spot : {QPoint(4, 50), QPoint(52, 55), QPoint(98, 150), QPoint(4, 215)})
        QCOMPARE(QColor(shown.pixel(panel + spot)), QColor(128, 128, 128));
    // Just outside them, the title picture, which hangs two pixels over the top left.
    for (const QPoint outside : {QPoint(17, 100), QPoint(100, 17), QPoint(227, 100), QPoint(100, 223), QPoint(247, 100),
                                 QPoint(353, 100), QPoint(300, 7), QPoint(300, 233)})
        QCOMPARE(QColor(shown.pixel(outside)), QColor(title.pixel(outside + QPoint(2, 2))));
}

void TstWindows::scorePanelLabelsLookAsDefined_data()
{
    QTest::addColumn<ScorePanelLabel>("accessor");
    QTest::addColumn<QPoint>("position");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("pixels");
    QTest::addColumn<QColor>("colour");
    QTest::addColumn<bool>("centred");
    const QColor maroon(128, 0, 0);
    QTest::newRow("score") << &MainWindow::scoreLabel << QPoint(8, 8) << "10" << 24 << maroon << true;
    QTest::newRow("level heading") << &MainWindow::levelHeading << QPoint(16, 72) << "KENTTÄ" << 16 << QColor(Qt::black)
                                   << false;
    QTest::newRow("level") << &MainWindow::levelLabel << QPoint(16, 88) << "1" << 19 << QColor(Qt::white) << true;
    QTest::newRow("target heading") << &MainWindow::targetHeading << QPoint(13, 120) << "TAVOITE" << 16
                                    << QColor(Qt::black) << false;
    QTest::newRow("target") << &MainWindow::targetLabel << QPoint(15, 138) << QString() << 19 << QColor(Qt::white)
                            << true;
    QTest::newRow("sum heading") << &MainWindow::sumHeading << QPoint(15, 168) << "SUMMA" << 16 << QColor(Qt::black)
                                 << false;
    QTest::newRow("sum") << &MainWindow::sumLabel << QPoint(15, 184) << "0" << 19 << QColor(Qt::white) << true;
}

// All of them bold; the headings are sized to their text once shown. The numbers show the
// level dealt, hidden, at start-up; its target is left to chance here.
void TstWindows::scorePanelLabelsLookAsDefined()
{
    QFETCH(ScorePanelLabel, accessor);
    QFETCH(QPoint, position);
    QFETCH(QString, text);
    QFETCH(int, pixels);
    QFETCH(QColor, colour);
    QFETCH(bool, centred);
    const QLabel *label = ((*m_window).*accessor)();
    QCOMPARE(label->parentWidget(), m_window->scorePanel());
    QCOMPARE(label->pos(), position);
    if (!text.isNull())
        QCOMPARE(label->text(), text);
    QCOMPARE(label->font().pixelSize(), pixels);
    QVERIFY(label->font().bold());
    QCOMPARE(label->palette().color(QPalette::WindowText), colour);
    QCOMPARE(bool(label->alignment() & Qt::AlignHCenter), centred);
    if (!centred) {
        // A heading is fitted to its text when the score panel first shows.
        m_window->newGameAction()->trigger();
        QVERIFY(label->isVisible());
        QCOMPARE(label->size(), label->sizeHint());
    }
}

// The first stacking order, bottom to top, is the order of the window's definition,
// which is not the order of the block indices.
void TstWindows::blocksAreStackedInTheirDefinedOrder()
{
    const std::array<int, Game::blockCount> defined = {
            Ykkonen, Kolmo2,  Kolmo1,  Kolmo3,  Viisi1,  Viisi2,  Viisi3,  Viisi4, Viisi5,
            Seitse1, Seitse2, Seitse7, Seitse6, Seitse5, Seitse4, Seitse3, Ysi1,   Ysi2,
            Ysi7,    Ysi6,    Ysi5,    Ysi4,    Ysi3,    Ysi8,    Ysi9,
    };
    QObjectList expected;
    for (int index : defined)
        expected << m_window->block(index);
    QCOMPARE(m_window->board()->children(), expected);
}

void TstWindows::menusHaveNoAcceleratorsOrShortcuts()
{
    QStringList seen;
    for (QAction *menu : m_window->menuBar()->actions()) {
        seen << menu->text();
        for (QAction *item : menu->menu()->actions()) {
            seen << "  " + item->text();
            QVERIFY(item->shortcut().isEmpty());
        }
    }
    QCOMPARE(seen, QStringList({"Tiedosto", "  Uusi", "  Lopeta", "Ohje", "  Tietoja"}));
}

void TstWindows::pointerIsAHandOnlyOverBlocks()
{
    m_window->newGameAction()->trigger();
    for (Image *block : m_window->blocks())
        QCOMPARE(block->cursor().shape(), Qt::PointingHandCursor);
    QCOMPARE(m_window->board()->cursor().shape(), Qt::ArrowCursor);
    QCOMPARE(m_window->centralWidget()->cursor().shape(), Qt::ArrowCursor);
}

// Played down to -15 from 10: the score's text, read from the screen, lies whole
// and centred within its label.
void TstWindows::negativeScoreFitsCentred()
{
    m_window = startedGame(only({Ysi1, Ysi2}), Cells(25, {0, 0}));  // against a target of 10
    clickBoard(*m_window, cellCentre(0, 0));
    clickBoard(*m_window, cellCentre(0, 0));

    QLabel *score = m_window->scoreLabel();
    QCOMPARE(score->text(), QStringLiteral("-15"));
    const QImage shown = score->grab().toImage().convertToFormat(QImage::Format_RGB32);
    int left = shown.width(), right = -1;
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x)
            if (qRed(shown.pixel(x, y)) > 2 * qGreen(shown.pixel(x, y))) {  // maroon ink on grey
                left = std::min(left, x);
                right = std::max(right, x);
            }
    QVERIFY2(right > left, "no text drawn");
    const int spaceLeft = left, spaceRight = shown.width() - 1 - right;
    QVERIFY2(spaceLeft > 0 && spaceRight > 0, "the score does not fit");
    QVERIFY2(std::abs(spaceLeft - spaceRight) <= 2,
             qPrintable(QStringLiteral("%1 px left, %2 px right").arg(spaceLeft).arg(spaceRight)));
}

// The box is not modal: the game can be played while it is open, and opening
// it changes nothing in the game.
void TstWindows::aboutBoxShowsBesideTheGame()
{
    MainWindow &window = *m_window;
    window.newGameAction()->trigger();
    const Labels before = labels(window);
    const std::vector<bool> shown = onBoard(window.game());

    window.aboutAction()->trigger();
    QVERIFY(m_about->isVisible());
    QVERIFY(!m_about->isModal());
    QVERIFY(QTest::qWaitForWindowExposed(m_about.get()));
    QCOMPARE(labels(window), before);
    QCOMPARE(onBoard(window.game()), shown);
    QCOMPARE(m_about->windowTitle(), QStringLiteral("Tietoja Vormasta"));
    QCOMPARE(m_about->size(), QSize(298, 193));
    QCOMPARE(m_about->minimumSize(), m_about->maximumSize());
    QCOMPARE(m_about->rulesLabel()->text().left(5), QStringLiteral("Ohje:"));
    QCOMPARE(m_about->okButton()->text(), QStringLiteral("SELVÄ!"));
    QVERIFY(m_about->okButton()->isDefault());
    // The five tile lies over the lower right of the nine.
    QVERIFY(m_about->panel()->children().indexOf(m_about->fiveTile())
            > m_about->panel()->children().indexOf(m_about->nineTile()));
    QVERIFY(m_about->fiveTile()->geometry().intersects(m_about->nineTile()->geometry()));

    // Playing on while it is open.
    Image *top = firstTopBlock(window);
    QVERIFY(top);
    clickBoard(window, window.board()->mapFromGlobal(top->mapToGlobal(QPoint(30, 30))));
    QVERIFY(window.game().sum() > 0 || window.game().level() > 1);

    window.aboutAction()->trigger();  // again while open: still the one box, in front
    QVERIFY(m_about->isVisible());
}

namespace {
// Whether a picture is its tile stretched pixel for pixel: each pixel one of the
// tile's own, from where the stretch puts it (give or take one), never a blend.
bool stretchedPixelForPixel(const QImage &shown, const QImage &tile)
{
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x) {
            const int sx = (2 * x + 1) * tile.width() / (2 * shown.width());
            const int sy = (2 * y + 1) * tile.height() / (2 * shown.height());
            bool found = false;
            for (int dy = -1; dy <= 1 && !found; ++dy)
                for (int dx = -1; dx <= 1 && !found; ++dx)
                    found = tile.valid(sx + dx, sy + dy) && tile.pixel(sx + dx, sy + dy) == shown.pixel(x, y);
            if (!found)
                return false;
        }
    return true;
}

QImage tile(int value)
{
    return QImage(QStringLiteral(VORMAT_PICTURES_DIR "/block%1.png").arg(value)).convertToFormat(QImage::Format_RGB32);
}
}  // namespace

// Everything the box shows, read back from its controls and its pixels.
void TstWindows::aboutBoxShowsItsTextsTilesAndColours()
{
    AboutBox &box = *m_about;
    m_window->aboutAction()->trigger();
    QVERIFY(QTest::qWaitForWindowExposed(&box));

    QCOMPARE(box.nameLabel()->text(), QStringLiteral("Vormat"));
    QCOMPARE(box.creditsHeading()->text(), QStringLiteral("Koodaus, grafiikka ja äänet:"));
    QCOMPARE(box.creditsLabel()->text(), QStringLiteral("Vormat-tiimi"));
    QCOMPARE(box.rulesLabel()->text(),
             QStringLiteral("Ohje: Yritä saada tavoitepistesumma klikkailemalla numeroituja vormia. Jos tavoite "
                            "arvo ylittyy, pisteesi vähenevät ja kenelläkään ei ole enää hauskaa..."));
    for (const QLabel *label : {box.nameLabel(), box.creditsHeading(), box.creditsLabel()}) {
        QCOMPARE(label->font().pixelSize(), 11);
        QVERIFY(label->font().bold());
        QVERIFY(label->alignment() & Qt::AlignRight);
    }
    QVERIFY(!box.rulesLabel()->font().bold());
    QCOMPARE(box.rulesLabel()->geometry(), QRect(13, 96, 257, 49));
    QCOMPARE(box.nineTile()->geometry(), QRect(8, 8, 65, 57));
    QCOMPARE(box.fiveTile()->geometry(), QRect(40, 24, 65, 57));

    const QImage shown = box.grab().toImage().convertToFormat(QImage::Format_RGB32);
    QCOMPARE(QColor(shown.pixel(3, 3)), QColor(128, 0, 0));              // the box, outside the panel
    QCOMPARE(QColor(shown.pixel(8 + 276, 8 + 148)), QColor(0, 128, 0));  // the panel, inside its bevels
    // The nine lies under the five: where they overlap, the five shows.
    const QImage nine = shown.copy(QRect(QPoint(8, 8) + box.nineTile()->pos(), box.nineTile()->size()));
    const QImage five = shown.copy(QRect(QPoint(8, 8) + box.fiveTile()->pos(), box.fiveTile()->size()));
    QVERIFY(stretchedPixelForPixel(five, tile(5)));
    QVERIFY(stretchedPixelForPixel(nine.copy(0, 0, 32, 57), tile(9).copy(0, 0, 30, 60)));
    QVERIFY(!stretchedPixelForPixel(nine, tile(9)));
}

void TstWindows::aboutBoxClosesToHidden_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("SELVÄ! button") << "button";
    QTest::newRow("Enter key") << "enter";
    QTest::newRow("its own close button") << "close";
}

void TstWindows::aboutBoxClosesToHidden()
{
    QFETCH(QString, how);
    AboutBox *box = m_about.get();
    for (int round = 0; round < 2; ++round) {
        m_window->aboutAction()->trigger();
        QVERIFY(QTest::qWaitForWindowExposed(box));
        if (how == "button")
            QTest::mouseClick(box->okButton(), Qt::LeftButton);
        else if (how == "enter")
            QTest::keyClick(box, Qt::Key_Return);
        else
            box->close();
        QVERIFY(box->isHidden());
        QCOMPARE(m_window->aboutBox(), box);  // hidden, not destroyed
    }
}

void TstWindows::quittingWithAboutBoxOpenEndsTheLoop()
{
    m_window->aboutAction()->trigger();
    QVERIFY(QTest::qWaitForWindowExposed(m_about.get()));
    QTimer::singleShot(0, m_window->quitAction(), &QAction::trigger);
    QTimer watchdog;
    watchdog.setSingleShot(true);
    bool timedOut = false;
    connect(&watchdog, &QTimer::timeout, [&] {
        timedOut = true;
        QCoreApplication::exit(1);
    });
    watchdog.start(5000);
    QCOMPARE(QCoreApplication::exec(), 0);
    QVERIFY(!timedOut);
}

// A window never told of an about box, or outliving its box, offers no "Tietoja"
// to choose instead of an item that does nothing.
void TstWindows::tietojaIsDisabledWithoutAnAboutBox()
{
    QVERIFY(m_window->aboutAction()->isEnabled());

    MainWindow untold(*m_audio, std::make_unique<Random>(5));
    untold.startUp();
    QSignalSpy chosen(untold.aboutAction(), &QAction::triggered);
    QVERIFY(!untold.aboutAction()->isEnabled());
    untold.aboutAction()->trigger();
    QCOMPARE(chosen.count(), 0);
    QVERIFY(m_about->isHidden());

    m_about.reset();
    QVERIFY(!m_window->aboutBox());
    QVERIFY(!m_window->aboutAction()->isEnabled());
}

QTEST_MAIN(TstWindows)
#include "tst_windows.moc"
