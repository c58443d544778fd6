// The platform layer's own logic: error texts and titles, the reporter that
// every handler runs under, clicks on an image, a panel's bevels, and the choice
// of Qt's platform.
#include "platform/application.h"
#include "platform/error.h"
#include "platform/image.h"
#include "platform/panel.h"
#include "platform/sessionplatform.h"
#include "platform/windowframe.h"

#include <QAccessible>
#include <QSignalSpy>
#include <QTest>

class TstPlatform : public QObject
{
    Q_OBJECT

private slots:
    void messageTextEndsWithAFullStop_data();
    void messageTextEndsWithAFullStop();
    void titleComesFromTheProgramFile_data();
    void titleComesFromTheProgramFile();
    void errorAbandonsTheHandlerAndIsReported();
    void imageClickNeedsPressAndReleaseOnIt();
    void imageIsAPictureToAssistiveTechnology();
    void panelBevelsAreLitFromTheTopLeft_data();
    void panelBevelsAreLitFromTheTopLeft();
    void windowIsCentredButKeptOnScreen_data();
    void windowIsCentredButKeptOnScreen();
    void platformIsChosenOnlyWhereTheCompositorCannotFrame_data();
    void platformIsChosenOnlyWhereTheCompositorCannotFrame();
};

// The rows turn on the last character alone: a stop is added when it sorts after '.' in character
// order. So ',' '!' ')' and '"' stay bare, while letters, digits and '/' (the very next code after
// '.') get one.
void TstPlatform::messageTextEndsWithAFullStop_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");
    QTest::newRow("letter") << "No MCI device open"
                            << "No MCI device open.";
    QTest::newRow("full stop") << "Done."
                               << "Done.";
    QTest::newRow("comma") << "Wait,"
                           << "Wait,";
    QTest::newRow("exclamation") << "Oops!"
                                 << "Oops!";
    QTest::newRow("bracket") << "(missing)"
                             << "(missing)";
    QTest::newRow("quote") << "\"vink.wav\""
                           << "\"vink.wav\"";
    QTest::newRow("slash sorts after the stop") << "a/"
                                                << "a/.";
    QTest::newRow("digit") << "error 42"
                           << "error 42.";
    QTest::newRow("Finnish letter") << "Selvä"
                                    << "Selvä.";
    // With no last character to look at, the text must stay empty and not become a lone stop.
    QTest::newRow("empty") << ""
                           << "";
}

void TstPlatform::messageTextEndsWithAFullStop()
{
    QFETCH(QString, text);
    QFETCH(QString, shown);
    QCOMPARE(Application::messageText(text), shown);
}

// Directory and last extension go, and letters after the first become lower case. The first letter
// keeps its case, which is why "vormat" stays as it is while "VorMat" gives "Vormat".
void TstPlatform::titleComesFromTheProgramFile_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("title");
    QTest::newRow("installed") << "/usr/local/bin/vormat"
                               << "vormat";
    QTest::newRow("upper case with extension") << "C:/Pelit/VORMAT.EXE"
                                               << "Vormat";
    QTest::newRow("mixed case") << "./VorMat"
                                << "Vormat";
    // Only the part after the last dot counts as the extension.
    QTest::newRow("dots in the name") << "/opt/my.game.bin"
                                      << "my.game";
}

void TstPlatform::titleComesFromTheProgramFile()
{
    QFETCH(QString, path);
    QFETCH(QString, title);
    QCOMPARE(Application::titleOf(path), title);
}

// A throw must end its own handler only. The first handler counts 1 and stops at the throw, the
// second brings steps to 2; a 3 would mean the code after the throw had run.
void TstPlatform::errorAbandonsTheHandlerAndIsReported()
{
    QStringList captions, texts;
    Application::setErrorHook([&](const QString &caption, const QString &text) {
        captions << caption;
        texts << text;
    });
    int steps = 0;
    guarded([&] {
        ++steps;
        // The text goes in as a narrow string with Finnish letters and no stop, so the comparison
        // below also covers its decoding and the added full stop.
        throw PlatformError("Äänilaite puuttuu");
        ++steps;
    });
    guarded([&] { ++steps; });
    // The hook holds references to the local lists, so it must be gone before this function
    // returns.
    Application::setErrorHook({});

    QCOMPARE(steps, 2);
    QCOMPARE(texts, QStringList{QStringLiteral("Äänilaite puuttuu.")});
    QCOMPARE(captions, QStringList{Application::title()});
}

void TstPlatform::imageClickNeedsPressAndReleaseOnIt()
{
    QWidget window;
    window.resize(200, 100);
    auto *image = new Image(&window);
    image->setGeometry(10, 10, 60, 60);
    QPixmap picture(60, 60);
    picture.fill(Qt::red);
    image->setPicture(picture);
    window.show();
    // The clicks below go through windowHandle(), which is there only once the window has been
    // shown.
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QSignalSpy clicked(image, &Image::clicked);

    // Sent to the window, not the image, so Qt's own routing picks the receiver. The image covers
    // 10 to 69 both ways, so (40, 40) hits it and x = 100 or 150 misses.
    QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, QPoint(40, 40));
    QCOMPARE(clicked.count(), 1);
    QTest::mouseClick(window.windowHandle(), Qt::RightButton, {}, QPoint(40, 40));
    QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, QPoint(100, 40));
    QTest::mousePress(window.windowHandle(), Qt::LeftButton, {}, QPoint(40, 40));
    QTest::mouseRelease(window.windowHandle(), Qt::LeftButton, {}, QPoint(150, 40));  // dragged off
    QCOMPARE(clicked.count(), 1);

    // Quick clicks on a stack of blocks: the second of a double click counts too.
    QTest::mouseDClick(window.windowHandle(), Qt::LeftButton, {}, QPoint(40, 40));
    // One click from before plus two: Qt delivers the second press as a double-click event, which
    // must count like a plain press.
    QCOMPARE(clicked.count(), 3);
}

// Qt would take a button subclass for a push button; the board's blocks are pressed
// through its cells, and a title or a tile is nothing to press.
void TstPlatform::imageIsAPictureToAssistiveTechnology()
{
    QWidget window;
    auto *image = new Image(&window);
    connect(image, &Image::clicked, &window, [] {});
    QAccessibleInterface *seen = QAccessible::queryAccessibleInterface(image);
    QVERIFY(seen);
    QCOMPARE(seen->role(), QAccessible::Graphic);
    QVERIFY(!seen->actionInterface() || seen->actionInterface()->actionNames().isEmpty());
}

void TstPlatform::windowIsCentredButKeptOnScreen_data()
{
    QTest::addColumn<QRect>("available");
    QTest::addColumn<QSize>("frame");
    QTest::addColumn<QPoint>("place");
    // Halves round down: (640 - 369) / 2 = 135.5 gives 135.
    QTest::newRow("fits") << QRect(0, 0, 640, 480) << QSize(369, 280) << QPoint(135, 100);
    QTest::newRow("exactly the screen") << QRect(0, 0, 369, 280) << QSize(369, 280) << QPoint(0, 0);
    QTest::newRow("larger than the screen") << QRect(0, 0, 320, 200) << QSize(369, 280) << QPoint(0, 0);
    QTest::newRow("only too tall") << QRect(0, 0, 640, 200) << QSize(369, 280) << QPoint(135, 0);
    // A frame too large goes to the corner of the available area, here y = 24, not to the screen's
    // 0. Each axis is decided on its own, as the row above shows.
    QTest::newRow("below a panel, too large") << QRect(0, 24, 1024, 744) << QSize(1101, 820) << QPoint(0, 24);
    // The area's origin is added in: 1920 + (1024 - 369) / 2 = 2247.
    QTest::newRow("second screen") << QRect(1920, 0, 1024, 768) << QSize(369, 280) << QPoint(2247, 244);
}

void TstPlatform::windowIsCentredButKeptOnScreen()
{
    QFETCH(QRect, available);
    QFETCH(QSize, frame);
    QFETCH(QPoint, place);
    QCOMPARE(centredPlace(available, frame), place);
}

void TstPlatform::panelBevelsAreLitFromTheTopLeft_data()
{
    QTest::addColumn<Panel::Bevel>("outer");
    QTest::addColumn<Panel::Bevel>("inner");
    QTest::addColumn<int>("width");
    QTest::addColumn<QStringList>("rows");  // w: light, s: shadow, g: the panel's face
    // The score panel and the about box: a raised ring inside a lowered one.
    QTest::newRow("lowered, raised inside") << Panel::Bevel::Lowered << Panel::Bevel::Raised << 1
                                            << QStringList{"ssssssw", "swwwwsw", "swgggsw", "ssssssw", "wwwwwww"};
    // The board: one lowered bevel two pixels wide.
    QTest::newRow("lowered, two wide") << Panel::Bevel::Lowered << Panel::Bevel::None << 2
                                       << QStringList{"ssssssw", "sssssww", "ssgggww", "ssgggww", "swwwwww", "wwwwwww"};
    QTest::newRow("raised") << Panel::Bevel::Raised << Panel::Bevel::None << 1
                            << QStringList{"wwwwwws", "wgggggs", "wgggggs", "sssssss"};
}

// Each ring's top and left in one colour and its bottom and right in the other, the
// bottom and right drawn over the corners they share.
void TstPlatform::panelBevelsAreLitFromTheTopLeft()
{
    QFETCH(Panel::Bevel, outer);
    QFETCH(Panel::Bevel, inner);
    QFETCH(int, width);
    QFETCH(QStringList, rows);
    Panel panel;
    panel.setColor(QColor(0, 128, 0));
    panel.setBevels(outer, inner, width);
    panel.resize(int(rows[0].size()), int(rows.size()));
    const QImage shown = panel.grab().toImage();
    const QHash<QChar, QRgb> colours{{'w', qRgb(255, 255, 255)}, {'s', qRgb(128, 128, 128)}, {'g', qRgb(0, 128, 0)}};
    QStringList drawn;
    for (int y = 0; y < shown.height(); ++y) {
        QString row;
        for (int x = 0; x < shown.width(); ++x)
            row += colours.key(shown.pixel(x, y) | 0xff000000, '?');
        drawn << row;
    }
    QCOMPARE(drawn, rows);
}

void TstPlatform::platformIsChosenOnlyWhereTheCompositorCannotFrame_data()
{
    QTest::addColumn<QByteArray>("playerChoice");
    QTest::addColumn<bool>("onWayland");
    QTest::addColumn<bool>("hasXDisplay");
    QTest::addColumn<bool>("decorates");
    QTest::addColumn<QByteArray>("chosen");
    QTest::addColumn<bool>("asked");
    // The compositor is asked only where its answer matters: never on X11, never
    // over the player's own choice.
    QTest::newRow("GNOME on Wayland") << QByteArray() << true << true << false << QByteArray("xcb;wayland") << true;
    QTest::newRow("KDE on Wayland") << QByteArray() << true << true << true << QByteArray() << true;
    QTest::newRow("Wayland without XWayland") << QByteArray() << true << false << false << QByteArray() << false;
    QTest::newRow("X11") << QByteArray() << false << true << false << QByteArray() << false;
    QTest::newRow("the player's Wayland") << QByteArray("wayland") << true << true << false << QByteArray() << false;
    QTest::newRow("the player's X11") << QByteArray("xcb") << true << true << true << QByteArray() << false;
}

void TstPlatform::platformIsChosenOnlyWhereTheCompositorCannotFrame()
{
    QFETCH(QByteArray, playerChoice);
    QFETCH(bool, onWayland);
    QFETCH(bool, hasXDisplay);
    QFETCH(bool, decorates);
    QFETCH(QByteArray, chosen);
    QFETCH(bool, asked);
    bool wasAsked = false;
    const QByteArray platform = sessionPlatform(playerChoice, onWayland, hasXDisplay, [&] {
        wasAsked = true;
        return decorates;
    });
    QCOMPARE(platform, chosen);
    QCOMPARE(wasAsked, asked);
}

// The click test shows a real widget, so an application object is needed, which the appless macro
// would not make.
QTEST_MAIN(TstPlatform)
#include "tst_platform.moc"
