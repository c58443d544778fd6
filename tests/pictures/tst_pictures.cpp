// The committed pictures: sizes, 16-colour palettes, the tiles' shadow and
// numeral, the title wall's joints and lettering, and that the generator
// reproduces them byte for byte.
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>

namespace {

// The icon's sizes besides the original 32 pixels, each in icon-SIZE.png.
const int IconSizes[] = {16, 22, 24, 48, 64, 128, 256};

// 32 pixels maps to the plain icon.png and other sizes to a numbered name, so 48 gives
// icon-48.png.
QString iconName(int size)
{
    return size == 32 ? QStringLiteral("icon.png") : QStringLiteral("icon-%1.png").arg(size);
}

// The names generatorReproducesCommittedFiles compares: seven written out, icon.png among them
// because IconSizes leaves 32 out, plus one for each entry of IconSizes. A picture missing from
// this list is not compared with the generator's output.
QStringList allPictures()
{
    QStringList names = {"block1.png", "block3.png", "block5.png", "block7.png", "block9.png", "title.png", "icon.png"};
    for (int size : IconSizes)
        names << iconName(size);
    return names;
}

// An empty variable would make QDir mean the current directory, so initTestCase checks that it is
// set before any test comes here.
QString picturePath(const QString &name)
{
    return QDir(qEnvironmentVariable("VORMAT_PICTURES")).filePath(name);
}

// A missing or unreadable file gives a null image, not an error; indexedWithSixteenColours is the
// test that reports the path in that case.
QImage load(const QString &name)
{
    return QImage(picturePath(name));
}

// The mask drops the alpha byte, so a see-through black counts as black too.
bool isBlack(const QImage &image, int x, int y)
{
    return (image.pixel(x, y) & 0xffffff) == 0;
}

// Reduces a difference to -1, 0 or 1, so that two colours can be compared by which channel is
// larger and not by how much.
int sign(int v)
{
    return (v > 0) - (v < 0);
}

// Title joints: a run of rows or columns that must be dark.
struct Joint
{
    // Horizontal means first and last are row numbers, Vertical that they are column numbers.
    Qt::Orientation along;
    // Both ends belong to the joint: 0 and 2 stand for three lines.
    int first, last;
};

}  // namespace

// Lets a Joint travel through a test data column and QFETCH. It stands outside the unnamed
// namespace because the macro specialises a template of Qt's global namespace.
Q_DECLARE_METATYPE(Joint)

class TstPictures : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    // Qt Test calls the _data slot first, then runs the slot it is named after once for each row
    // added.
    void indexedWithSixteenColours_data();
    void indexedWithSixteenColours();

    void tilePaletteIsBlackAndShadesOfTint_data();
    void tilePaletteIsBlackAndShadesOfTint();
    void tileShadowAndNumeral_data();
    void tileShadowAndNumeral();

    void titlePaletteIsGreysUpTo230();
    void titleJointsAreDark_data();
    void titleJointsAreDark();
    void titleBlackOnlyInLettering();

    void iconUsesStandardColours_data();
    void iconUsesStandardColours();

    void generatorReproducesCommittedFiles();
};

void TstPictures::initTestCase()
{
    // A failure in initTestCase keeps Qt Test from running the other tests, so an unset folder
    // gives one clear message.
    QVERIFY2(!qEnvironmentVariableIsEmpty("VORMAT_PICTURES"), "VORMAT_PICTURES names the pictures' folder");
}

void TstPictures::indexedWithSixteenColours_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QSize>("size");
    for (const char *block : {"block1.png", "block3.png", "block5.png", "block7.png", "block9.png"})
        QTest::newRow(block) << QString(block) << QSize(60, 60);
    QTest::newRow("title") << "title.png" << QSize(371, 244);
    QTest::newRow("icon") << "icon.png" << QSize(32, 32);
    for (int size : IconSizes)
        QTest::addRow("icon %d", size) << iconName(size) << QSize(size, size);
}

void TstPictures::indexedWithSixteenColours()
{
    QFETCH(QString, name);
    QFETCH(QSize, size);
    const QImage image = load(name);
    QVERIFY2(!image.isNull(), qPrintable(picturePath(name)));
    QCOMPARE(image.size(), size);
    // Must hold before the loop below, since pixelIndex has a meaning only for images with a
    // colour table.
    QCOMPARE(image.format(), QImage::Format_Indexed8);
    QVERIFY(image.colorCount() <= 16);
    // An index at or past the end of the colour table would name no colour at all.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            QVERIFY(image.pixelIndex(x, y) < image.colorCount());
}

void TstPictures::tilePaletteIsBlackAndShadesOfTint_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QColor>("main");
    QTest::newRow("1 grey") << "block1.png" << QColor(189, 189, 189);
    QTest::newRow("3 pale green") << "block3.png" << QColor(206, 222, 206);
    QTest::newRow("5 lavender") << "block5.png" << QColor(214, 189, 231);
    QTest::newRow("7 salmon pink") << "block7.png" << QColor(255, 189, 181);
    QTest::newRow("9 pale orange") << "block9.png" << QColor(255, 231, 189);
}

// Guards against a tile drawn in another tile's palette or a ramp that is not one tint.
void TstPictures::tilePaletteIsBlackAndShadesOfTint()
{
    QFETCH(QString, name);
    QFETCH(QColor, main);
    QList<QRgb> palette = load(name).colorTable();
    QCOMPARE(palette.size(), 16);
    QCOMPARE(palette.count(qRgb(0, 0, 0)), 1);
    QVERIFY(palette.contains(main.rgb()));
    palette.removeAll(qRgb(0, 0, 0));
    // The order of entries in the file is left free; sorting by brightness makes the ramp checks
    // independent of it.
    std::sort(palette.begin(), palette.end(), [](QRgb a, QRgb b) { return qGray(a) < qGray(b); });

    QCOMPARE(palette.last(), qRgb(255, 255, 255));
    QVERIFY2(qGray(palette.first()) < 100, "the ramp starts dark");
    // Compares neighbours, so two shades of equal brightness fail. The last entry, white, is never
    // taken as c: its channels are equal and would break the order of a coloured tint. For 206,
    // 222, 206 the signs are -1, 1 and 0, so red must equal blue in each shade; for the grey tile
    // all three are 0.
    for (qsizetype i = 0; i + 1 < palette.size(); ++i) {
        const QRgb c = palette[i];
        QVERIFY2(qGray(c) < qGray(palette[i + 1]), "fifteen distinct shades");
        // A shade of the tint keeps the order of its channels.
        QCOMPARE(sign(qRed(c) - qGreen(c)), sign(main.red() - main.green()));
        QCOMPARE(sign(qGreen(c) - qBlue(c)), sign(main.green() - main.blue()));
        QCOMPARE(sign(qRed(c) - qBlue(c)), sign(main.red() - main.blue()));
    }
}

void TstPictures::tileShadowAndNumeral_data()
{
    QTest::addColumn<QString>("name");
    for (const char *block : {"block1.png", "block3.png", "block5.png", "block7.png", "block9.png"})
        QTest::newRow(block) << QString(block);
}

void TstPictures::tileShadowAndNumeral()
{
    QFETCH(QString, name);
    const QImage tile = load(name);
    QCOMPARE(tile.size(), QSize(60, 60));

    // Running over all 60 positions makes the shadow reach the picture's edges and corners on both
    // sides.
    for (int i = 0; i < 60; ++i)
        for (int edge : {58, 59}) {
            QVERIFY2(isBlack(tile, edge, i), "right shadow");
            QVERIFY2(isBlack(tile, i, edge), "bottom shadow");
        }

    // Outside the shadow, black is the numeral's ink alone.
    int top = 60, bottom = -1, left = 60, right = -1;
    // Stops at 58 to leave the shadow out, which would otherwise stretch the box around the ink to
    // row and column 59.
    for (int y = 0; y < 58; ++y)
        for (int x = 0; x < 58; ++x)
            if (isBlack(tile, x, y)) {
                top = std::min(top, y);
                bottom = std::max(bottom, y);
                left = std::min(left, x);
                right = std::max(right, x);
            }
    // bottom keeps its starting -1 when no black pixel was found, so this comes before the checks
    // that use the box.
    QVERIFY2(bottom >= 0, "the tile has a numeral");
    // Rows 13 to 44 leave room for at most 32 rows of ink, and the next check asks for at least 30
    // of them.
    QVERIFY2(top >= 13 && bottom <= 44, qPrintable(QString("ink in rows %1..%2").arg(top).arg(bottom)));
    QVERIFY2(bottom - top + 1 >= 30, "the numeral is about 30 pixels tall");
    // Dividing by 2.0 keeps the half pixel: ink in columns 15 to 34 is centred at 24.5.
    const double centre = (left + right) / 2.0;
    QVERIFY2(centre > 20 && centre < 29, qPrintable(QString("ink centred at %1, a little left of 29").arg(centre)));
}

void TstPictures::titlePaletteIsGreysUpTo230()
{
    const QList<QRgb> palette = load("title.png").colorTable();
    QCOMPARE(palette.size(), 16);
    QVERIFY(palette.contains(qRgb(0, 0, 0)));
    QVERIFY(palette.contains(qRgb(230, 230, 230)));
    for (QRgb c : palette) {
        // With the channels equal, the red one alone can stand for the brightness in the next
        // check.
        QVERIFY2(qRed(c) == qGreen(c) && qGreen(c) == qBlue(c), "grey");
        QVERIFY(qRed(c) <= 230);
    }
}

void TstPictures::titleJointsAreDark_data()
{
    QTest::addColumn<Joint>("joint");
    // The last joints end at row 243 and column 370, the final lines of the 371 by 244 picture.
    const QList<Joint> rows = {{Qt::Horizontal, 0, 2},
                               {Qt::Horizontal, 61, 62},
                               {Qt::Horizontal, 121, 122},
                               {Qt::Horizontal, 181, 182},
                               {Qt::Horizontal, 241, 243}};
    const QList<Joint> columns
            = {{Qt::Vertical, 0, 2},     {Qt::Vertical, 62, 63},   {Qt::Vertical, 123, 124}, {Qt::Vertical, 184, 185},
               {Qt::Vertical, 245, 246}, {Qt::Vertical, 306, 307}, {Qt::Vertical, 368, 370}};
    for (const Joint &j : rows)
        QTest::addRow("rows %d-%d", j.first, j.last) << j;
    for (const Joint &j : columns)
        QTest::addRow("columns %d-%d", j.first, j.last) << j;
}

// A joint is dark along its whole length except where the lettering lies over
// it; the lines beside it belong to the tiles and are lighter.
void TstPictures::titleJointsAreDark()
{
    QFETCH(Joint, joint);
    const QImage title = load("title.png");
    const bool horizontal = joint.along == Qt::Horizontal;
    const int length = horizontal ? title.width() : title.height();
    // line counts across the joint and at runs along it, so one loop serves both directions.
    auto grey = [&](int line, int at) { return qGray(horizontal ? title.pixel(at, line) : title.pixel(line, at)); };
    auto underLettering = [&](int line, int at) {
        const int y = horizontal ? line : at, x = horizontal ? at : line;
        // The title's rows; the credit's rows, where it may light a joint beside its ink.
        const bool inBand = (y >= 95 && y <= 161) || (y >= 39 && y <= 56);
        // Neither lettering reaches the outermost tiles' first and last ten columns.
        return inBand && x > 10 && x < title.width() - 11;
    };

    for (int line = joint.first; line <= joint.last; ++line)
        for (int at = 0; at < length; ++at)
            if (!underLettering(line, at))
                QVERIFY2(grey(line, at) <= 40, qPrintable(QString("line %1 at %2").arg(line).arg(at)));

    const int limit = horizontal ? title.height() : title.width();
    for (int beside : {joint.first - 1, joint.last + 1}) {
        // The outermost joints have a neighbour on one side only: for rows 0-2 the line before is
        // -1, for rows 241-243 the line after is 244, the limit.
        if (beside < 0 || beside >= limit)
            continue;
        int light = 0;
        for (int at = 0; at < length; ++at)
            light += grey(beside, at) > 40;
        // More than half is enough because a line beside a joint still crosses the joints of the
        // other direction and perhaps the lettering. A row of 371 pixels needs at least 186 light
        // ones.
        QVERIFY2(light > length / 2, qPrintable(QString("line %1 beside the joint is tile").arg(beside)));
    }
}

// Black is kept for the credit line (rows 40-55) and the title's shadow (rows 95-161).
void TstPictures::titleBlackOnlyInLettering()
{
    const QImage title = load("title.png");
    int credit = 0, shadow = 0;
    for (int y = 0; y < title.height(); ++y)
        for (int x = 0; x < title.width(); ++x)
            if (isBlack(title, x, y)) {
                const bool inCredit = y >= 40 && y <= 55, inTitle = y >= 95 && y <= 161;
                QVERIFY2(inCredit || inTitle, qPrintable(QString("black at (%1, %2)").arg(x).arg(y)));
                (inCredit ? credit : shadow) += 1;
            }
    // Without these minimum counts a title with no lettering would pass, since the loop would find
    // no black to object to.
    QVERIFY2(credit > 100, "the credit line is written");
    QVERIFY2(shadow > 500, "the title throws a shadow");
}

void TstPictures::iconUsesStandardColours_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("32") << "icon.png";
    for (int size : IconSizes)
        QTest::addRow("%d", size) << iconName(size);
}

void TstPictures::iconUsesStandardColours()
{
    QFETCH(QString, name);
    const QImage icon = load(name);
    const QList<QRgb> standard = {
            qRgb(0, 0, 0),       qRgb(128, 0, 0),   qRgb(0, 128, 0),   qRgb(128, 128, 0),
            qRgb(0, 0, 128),     qRgb(128, 0, 128), qRgb(0, 128, 128), qRgb(192, 192, 192),
            qRgb(128, 128, 128), qRgb(255, 0, 0),   qRgb(0, 255, 0),   qRgb(255, 255, 0),
            qRgb(0, 0, 255),     qRgb(255, 0, 255), qRgb(0, 255, 255), qRgb(255, 255, 255),
    };
    QList<QRgb> palette;
    for (QRgb c : icon.colorTable())
        palette.append(c | 0xff000000);  // the one see-through entry still names its colour
    // The comparison includes the order, so the colours must stand in the table exactly as listed
    // above.
    QCOMPARE(palette, standard);

    // The torch's flame and the dark blue disc are there, at every size: each of
    // their colours covers over 2% of the icon (about 3% for the yellow at 32 px).
    QMap<QRgb, int> used;
    for (int y = 0; y < icon.height(); ++y)
        for (int x = 0; x < icon.width(); ++x)
            ++used[icon.pixel(x, y)];
    // Multiplying by 50 tests for over 2% in whole numbers: at 32 pixels the area is 1024, so 21
    // pixels pass and 20 do not.
    for (QRgb needed : {qRgb(255, 255, 0), qRgb(255, 0, 0), qRgb(0, 0, 128)})
        QVERIFY2(used.value(needed) * 50 > icon.width() * icon.height(), qPrintable(QString::number(needed, 16)));
}

// The committed files are the generator's output, and it makes the same bytes each run.
void TstPictures::generatorReproducesCommittedFiles()
{
    const QString tool = qEnvironmentVariable("MAKEPICTURES");
    QVERIFY2(!tool.isEmpty(), "MAKEPICTURES names the generator");
    QTemporaryDir out;
    QVERIFY(out.isValid());
    QProcess run;
    run.start(tool, {out.path()});
    // Also false when the tool could not be started, so a wrong path fails here and not at the
    // exit code.
    QVERIFY(run.waitForFinished(120000));
    // Checked first because an exit code means nothing after a crash.
    QCOMPARE(run.exitStatus(), QProcess::NormalExit);
    QVERIFY2(run.exitCode() == 0, run.readAllStandardError().constData());

    for (const QString &name : allPictures()) {
        QFile made(QDir(out.path()).filePath(name)), committed(picturePath(name));
        QVERIFY2(made.open(QIODevice::ReadOnly), qPrintable(name));
        QVERIFY2(committed.open(QIODevice::ReadOnly), qPrintable(name));
        // Compares the files' bytes and not their pixels, so the same picture compressed
        // differently fails as well.
        QVERIFY2(made.readAll() == committed.readAll(), qPrintable(name + " differs from the generator's output"));
    }
}

QTEST_MAIN(TstPictures)
#include "tst_pictures.moc"
