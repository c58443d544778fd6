// The texts of the score panel and the about box, whole within their boxes, in
// the font the windows get: Liberation Sans where fonts-liberation is installed,
// and a plain sans-serif where it is not (tst_textfits_dejavu, on a machine with
// only Debian's DejaVu fonts). The menu bar and its menus, whole in the menu fonts
// the desktops' themes give.
#include "game/aboutbox.h"
#include "gamefixture.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTest>

class TstTextFits : public GameFixture
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void windowsAreInASansSerif();
    void scorePanelTextsFit_data();
    void scorePanelTextsFit();
    void aboutBoxTextsFit_data();
    void aboutBoxTextsFit();
    void menusFitInTheDesktopsMenuFont_data();
    void menusFitInTheDesktopsMenuFont();

private:
    std::unique_ptr<MainWindow> m_window;
    std::unique_ptr<AboutBox> m_about;
};

namespace {
// What of a text a label cuts off, or an empty string: the text must fit the label's
// box, wrapped where the label wraps, and the box must lie on its parent's face,
// inside the panel's two one-pixel bevels.
QString cutOff(QLabel *label, const QString &text)
{
    const QString shown = label->text();
    label->setText(text);
    const QSize needed
            = label->wordWrap() ? QSize(label->width(), label->heightForWidth(label->width())) : label->sizeHint();
    label->setText(shown);
    const QRect face = label->parentWidget()->rect().adjusted(2, 2, -2, -2);
    QStringList faults;
    if (needed.width() > label->width() || needed.height() > label->height())
        faults << QStringLiteral("needs %1 x %2 in a box of %3 x %4")
                          .arg(needed.width())
                          .arg(needed.height())
                          .arg(label->width())
                          .arg(label->height());
    if (!face.contains(label->geometry()))
        faults << QStringLiteral("its box %1,%2 %3 x %4 reaches past the face %5 x %6 of its panel")
                          .arg(label->x())
                          .arg(label->y())
                          .arg(label->width())
                          .arg(label->height())
                          .arg(face.right() + 1)
                          .arg(face.bottom() + 1);
    if (faults.isEmpty())
        return {};
    return QStringLiteral("\"%1\" in %2 (%3): %4")
            .arg(text, QFontInfo(label->font()).family(), label->objectName(), faults.join(QStringLiteral("; ")));
}
}  // namespace

void TstTextFits::init()
{
    GameFixture::init();
    m_window = std::make_unique<MainWindow>(*m_audio, std::make_unique<Random>(5));
    m_window->startUp();
    m_about = std::make_unique<AboutBox>();
    m_window->setAboutBox(m_about.get());
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    m_window->newGameAction()->trigger();
    m_window->aboutAction()->trigger();
    QVERIFY(QTest::qWaitForWindowExposed(m_about.get()));
}

void TstTextFits::cleanup()
{
    m_about.reset();
    m_window.reset();
    GameFixture::cleanup();
}

// Every text in the laid-out family where the machine has it; otherwise in the
// system's sans-serif, as fontconfig names it, and not some other face it has.
void TstTextFits::windowsAreInASansSerif()
{
    const QString expected = QFontDatabase::hasFamily(QStringLiteral("Liberation Sans"))
                                     ? QStringLiteral("Liberation Sans")
                                     : QFontInfo(QFont(QStringLiteral("sans-serif"))).family();
    qInfo("fonts on this machine: %s; expected: %s", qPrintable(QFontDatabase::families().join(QStringLiteral(", "))),
          qPrintable(expected));
    QList<QLabel *> labels = m_window->scorePanel()->findChildren<QLabel *>();
    labels += m_about->findChildren<QLabel *>();
    QCOMPARE(labels.size(), 7 + 4);  // the panel's headings and numbers, the box's texts
    for (const QLabel *label : labels)
        QVERIFY2(QFontInfo(label->font()).family() == expected,
                 qPrintable(label->objectName() + QStringLiteral(" is drawn in ") + QFontInfo(label->font()).family()));
    QCOMPARE(QFontInfo(m_about->okButton()->font()).family(), expected);
}

void TstTextFits::scorePanelTextsFit_data()
{
    QTest::addColumn<ScorePanelLabel>("label");
    QTest::addColumn<QStringList>("texts");
    // The headings, and each number at its widest: the score from game over (-15)
    // to four digits, the level to three, a target of all 25 blocks (125) and a sum
    // a nine past it.
    QTest::newRow("score") << &MainWindow::scoreLabel << QStringList{"10", "-15", "9990"};
    QTest::newRow("level heading") << &MainWindow::levelHeading << QStringList{"KENTTÄ"};
    QTest::newRow("level") << &MainWindow::levelLabel << QStringList{"1", "999"};
    QTest::newRow("target heading") << &MainWindow::targetHeading << QStringList{"TAVOITE"};
    QTest::newRow("target") << &MainWindow::targetLabel << QStringList{"125"};
    QTest::newRow("sum heading") << &MainWindow::sumHeading << QStringList{"SUMMA"};
    QTest::newRow("sum") << &MainWindow::sumLabel << QStringList{"0", "133"};
}

void TstTextFits::scorePanelTextsFit()
{
    QFETCH(ScorePanelLabel, label);
    QFETCH(QStringList, texts);
    for (const QString &text : texts) {
        const QString fault = cutOff(((*m_window).*label)(), text);
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
    }
}

void TstTextFits::aboutBoxTextsFit_data()
{
    QTest::addColumn<QString>("which");
    QTest::newRow("name") << "name";
    QTest::newRow("credits heading") << "heading";
    QTest::newRow("credits") << "credits";
    QTest::newRow("rules") << "rules";
    QTest::newRow("button") << "button";
}

void TstTextFits::aboutBoxTextsFit()
{
    QFETCH(QString, which);
    AboutBox &box = *m_about;
    if (which == "button") {
        // The button's label within the area the style leaves it inside its frame.
        const QPushButton *button = box.okButton();
        QStyleOptionButton option;
        option.initFrom(button);
        option.text = button->text();
        const int room = button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button).width();
        const int needed = button->fontMetrics().horizontalAdvance(button->text());
        QVERIFY2(needed <= room,
                 qPrintable(QStringLiteral("\"%1\" needs %2 px of %3").arg(button->text()).arg(needed).arg(room)));
        return;
    }
    QLabel *label = which == "name"      ? box.nameLabel()
                    : which == "heading" ? box.creditsHeading()
                    : which == "credits" ? box.creditsLabel()
                                         : box.rulesLabel();
    const QString fault = cutOff(label, label->text());
    QVERIFY2(fault.isEmpty(), qPrintable(fault));
}

void TstTextFits::menusFitInTheDesktopsMenuFont_data()
{
    QTest::addColumn<QString>("family");
    QTest::addColumn<int>("points");
    // GNOME's (through Qt's GTK theme), KDE's, and Qt's own default where a theme
    // names none, whatever fontconfig makes of it.
    QTest::newRow("Cantarell 11") << "Cantarell" << 11;
    QTest::newRow("Noto Sans 10") << "Noto Sans" << 10;
    QTest::newRow("Sans Serif 9") << "Sans Serif" << 9;
}

// The bar in the menus' font, every title whole on it (none pushed into the bar's
// overflow button), every item whole in its menu, and the game's client area its
// own size below the bar.
void TstTextFits::menusFitInTheDesktopsMenuFont()
{
    QFETCH(QString, family);
    QFETCH(int, points);
    if (family != QStringLiteral("Sans Serif") && !QFontDatabase::hasFamily(family))
        QSKIP(qPrintable(family + QStringLiteral(" is not installed")));
    const QFont themed = QApplication::font("QMenu");
    QApplication::setFont(QFont(family, points), "QMenu");  // as the platform theme does
    MainWindow window(*m_audio, std::make_unique<Random>(5));
    QApplication::setFont(themed, "QMenu");
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    QMenuBar *bar = window.menuBar();
    QList<QMenu *> menus;
    for (QAction *title : bar->actions())
        menus << title->menu();
    QCOMPARE(menus.size(), 2);
    QVERIFY(!menus.contains(nullptr));
    const QString drawnIn = QFontInfo(QFont(family, points)).family();
    QCOMPARE(QFontInfo(bar->font()).family(), drawnIn);
    QCOMPARE(bar->font().pointSize(), points);
    QVERIFY(bar->height() >= bar->fontMetrics().height());
    for (QAction *title : bar->actions()) {
        const QRect place = bar->actionGeometry(title);
        QVERIFY2(!place.isEmpty() && bar->rect().contains(place)
                         && place.width() >= bar->fontMetrics().horizontalAdvance(title->text()),
                 qPrintable(QStringLiteral("\"%1\" in %2: %3 px at %4 on a bar of %5")
                                    .arg(title->text(), drawnIn)
                                    .arg(place.width())
                                    .arg(place.x())
                                    .arg(bar->width())));
    }
    for (QMenu *menu : menus) {
        QCOMPARE(QFontInfo(menu->font()).family(), drawnIn);
        menu->ensurePolished();
        menu->adjustSize();
        for (QAction *item : menu->actions()) {
            const int needed = menu->fontMetrics().horizontalAdvance(item->text());
            QVERIFY2(menu->actionGeometry(item).width() >= needed,
                     qPrintable(QStringLiteral("\"%1\" needs %2 px of %3")
                                        .arg(item->text())
                                        .arg(needed)
                                        .arg(menu->actionGeometry(item).width())));
        }
    }
    QCOMPARE(window.centralWidget()->geometry(), QRect(QPoint(0, bar->height()), QSize(367, 241)));
}

QTEST_MAIN(TstTextFits)
#include "tst_textfits.moc"
