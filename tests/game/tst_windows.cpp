// The windows as the player sees them: sizes and places, texts, menus, the
// pointer over blocks, and the about box beside a running game.
#include "about.h"
#include "gamefixture.h"
#include "scriptedrandom.h"

#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>

class WindowTests : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void mainWindowHasAFixedClientArea();
    void titleStateShowsOnlyThePictureAndMenu();
    void controlsSitWhereDefined_data();
    void controlsSitWhereDefined();
    void menusHaveNoAcceleratorsOrShortcuts();
    void pointerIsAHandOnlyOverBlocks();
    void negativeScoreFitsCentred();
    void aboutBoxShowsBesideTheGame();
    void aboutBoxClosesToHidden_data();
    void aboutBoxClosesToHidden();
    void quittingWithAboutBoxOpenEndsTheLoop();

private:
    std::unique_ptr<SoundFolder> m_sounds;
    std::unique_ptr<ErrorLog> m_errors;
    std::unique_ptr<TForm1> m_form;
    std::unique_ptr<TAboutBox> m_about;
};

void WindowTests::init()
{
    m_sounds = std::make_unique<SoundFolder>();
    m_errors = std::make_unique<ErrorLog>();
    m_form = std::make_unique<TForm1>(std::make_unique<Random>(5));
    m_about = std::make_unique<TAboutBox>();
    m_form->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
}

void WindowTests::cleanup()
{
    QVERIFY2(m_errors->texts.isEmpty(), qPrintable(m_errors->texts.join('\n')));
    m_about.reset();
    m_form.reset();
    m_errors.reset();
    m_sounds.reset();
}

void WindowTests::mainWindowHasAFixedClientArea()
{
    TForm1 &form = *m_form;
    QCOMPARE(form.windowTitle(), QStringLiteral("VORMAT"));
    QCOMPARE(form.centralWidget()->geometry(), QRect(QPoint(0, form.menuBar()->height()), QSize(367, 241)));
    QCOMPARE(form.minimumSize(), form.maximumSize());
    QVERIFY(!(form.windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
    QVERIFY(form.windowFlags() & Qt::WindowCloseButtonHint);
}

void WindowTests::titleStateShowsOnlyThePictureAndMenu()
{
    TForm1 &form = *m_form;
    QVERIFY(form.Panel1->isHidden() && form.Panel2->isHidden());
    const QImage screen = form.centralWidget()->grab().toImage();
    const QImage title = QImage(QStringLiteral(":/pictures/title.png")).convertToFormat(screen.format());
    // The title picture hangs two pixels over the top left corner.
    QCOMPARE(screen, title.copy(2, 2, 367, 241));
}

void WindowTests::controlsSitWhereDefined_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("geometry");
    QTest::newRow("title picture") << "Image1" << QRect(-2, -2, 371, 244);
    QTest::newRow("board") << "Panel1" << QRect(18, 18, 209, 205);
    QTest::newRow("score panel") << "Panel2" << QRect(248, 8, 105, 225);
    QTest::newRow("score") << "Label5" << QRect(8, 8, 89, 33);
    QTest::newRow("level") << "Label6" << QRect(16, 88, 73, 24);
    QTest::newRow("target") << "Label4" << QRect(15, 138, 74, 25);
    QTest::newRow("sum") << "Label2" << QRect(15, 184, 74, 27);
}

void WindowTests::controlsSitWhereDefined()
{
    QFETCH(QString, name);
    QFETCH(QRect, geometry);
    auto *control = m_form->findChild<QWidget *>(name);
    QVERIFY(control);
    QCOMPARE(control->geometry(), geometry);
}

void WindowTests::menusHaveNoAcceleratorsOrShortcuts()
{
    QStringList seen;
    for (QAction *menu : m_form->menuBar()->actions()) {
        seen << menu->text();
        for (QAction *item : menu->menu()->actions()) {
            seen << "  " + item->text();
            QVERIFY(item->shortcut().isEmpty());
        }
    }
    QCOMPARE(seen, QStringList({"Tiedosto", "  Uusi", "  Lopeta", "Ohje", "  Tietoja"}));
}

void WindowTests::pointerIsAHandOnlyOverBlocks()
{
    m_form->Uusi1->trigger();
    for (Image *block : m_form->blocks())
        QCOMPARE(block->cursor().shape(), Qt::PointingHandCursor);
    QCOMPARE(m_form->Panel1->cursor().shape(), Qt::ArrowCursor);
    QCOMPARE(m_form->centralWidget()->cursor().shape(), Qt::ArrowCursor);
}

void WindowTests::negativeScoreFitsCentred()
{
    QLabel *score = m_form->Label5;
    score->setText(QStringLiteral("-15"));
    const int textWidth = score->fontMetrics().horizontalAdvance(score->text());
    QVERIFY(textWidth < score->width());
    QVERIFY(score->alignment() & Qt::AlignHCenter);
}

// The box is not modal: the game can be played while it is open, and opening
// it changes nothing in the game.
void WindowTests::aboutBoxShowsBesideTheGame()
{
    TForm1 &form = *m_form;
    form.Uusi1->trigger();
    const Labels before = labels(form);
    const auto shown = form.NAKYVAT;

    form.Tietoja2->trigger();
    QVERIFY(m_about->isVisible());
    QVERIFY(!m_about->isModal());
    QVERIFY(QTest::qWaitForWindowExposed(m_about.get()));
    QCOMPARE(labels(form), before);
    QCOMPARE(form.NAKYVAT, shown);
    QCOMPARE(m_about->windowTitle(), QStringLiteral("Tietoja Vormasta"));
    QCOMPARE(m_about->size(), QSize(298, 193));
    QCOMPARE(m_about->minimumSize(), m_about->maximumSize());
    QCOMPARE(m_about->Label1->text().left(5), QStringLiteral("Ohje:"));
    QCOMPARE(m_about->OKButton->text(), QStringLiteral("SELVÄ!"));
    QVERIFY(m_about->OKButton->isDefault());
    // The five tile lies over the lower right of the nine.
    QVERIFY(m_about->Panel1->children().indexOf(m_about->Image1)
            > m_about->Panel1->children().indexOf(m_about->ProgramIcon));
    QVERIFY(m_about->Image1->geometry().intersects(m_about->ProgramIcon->geometry()));

    // Playing on while it is open.
    Image *top = nullptr;
    for (int cell = 0; cell < 9 && !top; ++cell)
        top = topBlockAt(form, cell % 3, cell / 3);
    QVERIFY(top);
    clickBoard(form, form.Panel1->mapFromGlobal(top->mapToGlobal(QPoint(30, 30))));
    QVERIFY(form.SUMMA > 0 || form.KENTTA > 1);

    form.Tietoja2->trigger();  // again while open: still the one box, in front
    QVERIFY(m_about->isVisible());
}

void WindowTests::aboutBoxClosesToHidden_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("SELVÄ! button") << "button";
    QTest::newRow("Enter key") << "enter";
    QTest::newRow("its own close button") << "close";
}

void WindowTests::aboutBoxClosesToHidden()
{
    QFETCH(QString, how);
    TAboutBox *box = m_about.get();
    for (int round = 0; round < 2; ++round) {
        m_form->Tietoja2->trigger();
        QVERIFY(QTest::qWaitForWindowExposed(box));
        if (how == "button")
            QTest::mouseClick(box->OKButton, Qt::LeftButton);
        else if (how == "enter")
            QTest::keyClick(box, Qt::Key_Return);
        else
            box->close();
        QVERIFY(box->isHidden());
        QCOMPARE(AboutBox, box);  // hidden, not destroyed
    }
}

void WindowTests::quittingWithAboutBoxOpenEndsTheLoop()
{
    m_form->Tietoja2->trigger();
    QVERIFY(QTest::qWaitForWindowExposed(m_about.get()));
    QTimer::singleShot(0, m_form->Lopeta1, &QAction::trigger);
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

QTEST_MAIN(WindowTests)
#include "tst_windows.moc"
