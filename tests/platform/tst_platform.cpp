// The platform layer's own logic: error texts and titles, the reporter that
// every handler runs under, and clicks on an image.
#include "platform/application.h"
#include "platform/error.h"
#include "platform/image.h"
#include "platform/windowframe.h"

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
    void windowIsCentredButKeptOnScreen_data();
    void windowIsCentredButKeptOnScreen();
};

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
    QTest::newRow("empty") << ""
                           << "";
}

void TstPlatform::messageTextEndsWithAFullStop()
{
    QFETCH(QString, text);
    QFETCH(QString, shown);
    QCOMPARE(Application::messageText(text), shown);
}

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
    QTest::newRow("dots in the name") << "/opt/my.game.bin"
                                      << "my.game";
}

void TstPlatform::titleComesFromTheProgramFile()
{
    QFETCH(QString, path);
    QFETCH(QString, title);
    QCOMPARE(Application::titleOf(path), title);
}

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
        throw PlatformError("Äänilaite puuttuu");
        ++steps;
    });
    guarded([&] { ++steps; });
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
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QSignalSpy clicked(image, &Image::clicked);

    QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, QPoint(40, 40));
    QCOMPARE(clicked.count(), 1);
    QTest::mouseClick(window.windowHandle(), Qt::RightButton, {}, QPoint(40, 40));
    QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, QPoint(100, 40));
    QTest::mousePress(window.windowHandle(), Qt::LeftButton, {}, QPoint(40, 40));
    QTest::mouseRelease(window.windowHandle(), Qt::LeftButton, {}, QPoint(150, 40));  // dragged off
    QCOMPARE(clicked.count(), 1);

    // Quick clicks on a stack of blocks: the second of a double click counts too.
    QTest::mouseDClick(window.windowHandle(), Qt::LeftButton, {}, QPoint(40, 40));
    QCOMPARE(clicked.count(), 3);
}

void TstPlatform::windowIsCentredButKeptOnScreen_data()
{
    QTest::addColumn<QRect>("available");
    QTest::addColumn<QSize>("frame");
    QTest::addColumn<QPoint>("place");
    QTest::newRow("fits") << QRect(0, 0, 640, 480) << QSize(369, 280) << QPoint(135, 100);
    QTest::newRow("exactly the screen") << QRect(0, 0, 369, 280) << QSize(369, 280) << QPoint(0, 0);
    QTest::newRow("larger than the screen") << QRect(0, 0, 320, 200) << QSize(369, 280) << QPoint(0, 0);
    QTest::newRow("only too tall") << QRect(0, 0, 640, 200) << QSize(369, 280) << QPoint(135, 0);
    QTest::newRow("below a panel, too large") << QRect(0, 24, 1024, 744) << QSize(1101, 820) << QPoint(0, 24);
    QTest::newRow("second screen") << QRect(1920, 0, 1024, 768) << QSize(369, 280) << QPoint(2247, 244);
}

void TstPlatform::windowIsCentredButKeptOnScreen()
{
    QFETCH(QRect, available);
    QFETCH(QSize, frame);
    QFETCH(QPoint, place);
    QCOMPARE(centredPlace(available, frame), place);
}

QTEST_MAIN(TstPlatform)
#include "tst_platform.moc"
