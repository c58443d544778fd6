// The platform layer's own logic: error texts and titles, the reporter that
// every handler runs under, the random source, and clicks on an image.
#include "platform/application.h"
#include "platform/error.h"
#include "platform/image.h"
#include "platform/random.h"
#include "platform/windowframe.h"

#include <QSignalSpy>
#include <QTest>

#include <set>

// Feeds known input to small helpers of the platform layer and compares the answers with values
// worked out beforehand. Where a slot has a partner ending in _data, QtTest calls that partner
// first and then runs the test once for each row it added. QFETCH finds a column by its name and
// type, so both must agree between the two slots. The remaining slots build their own input, and
// the one that installs an error hook takes it out again before checking.
class TstPlatform : public QObject
{
    Q_OBJECT

private slots:
    void messageTextEndsWithAFullStop_data();
    void messageTextEndsWithAFullStop();
    void titleComesFromTheProgramFile_data();
    void titleComesFromTheProgramFile();
    void errorAbandonsTheHandlerAndIsReported();
    void randomStaysBelowItsBound();
    void randomGivesTheSameDrawsEverywhere_data();
    void randomGivesTheSameDrawsEverywhere();
    void imageClickNeedsPressAndReleaseOnIt();
    void windowIsCentredButKeptOnScreen_data();
    void windowIsCentredButKeptOnScreen();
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

void TstPlatform::randomStaysBelowItsBound()
{
    Random random;
    random.randomize();
    std::set<int> seen;
    for (int i = 0; i < 2000; ++i) {
        // Bounds cycle through 1 to 5, giving each 400 draws; with that many below 3, a missing
        // value means a fault and not bad luck.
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
void TstPlatform::randomGivesTheSameDrawsEverywhere_data()
{
    QTest::addColumn<bool>("randomized");
    QTest::addColumn<QList<int>>("bounds");
    QTest::addColumn<QList<int>>("draws");
    // Parentheses matter here: QList<int>(10, 2) is ten twos, whereas braces would make a list of
    // 10 and 2. The rows share one raw sequence: its first value, 1608637542, leaves 0 for the
    // bounds 2, 3 and 6, and 6 for 9.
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
    // The two nines must get 6 and 5, the first two draws of the "nine" row. Had the leading 1
    // used up a raw value, the first nine would get 5.
    QTest::newRow("one takes nothing from the engine")
            << false << QList<int>{1, 9, 1, 1, 9} << QList<int>{0, 6, 0, 0, 5};
}

void TstPlatform::randomGivesTheSameDrawsEverywhere()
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

// The click test shows a real widget, so an application object is needed, which the appless macro
// would not make.
QTEST_MAIN(TstPlatform)
#include "tst_platform.moc"
