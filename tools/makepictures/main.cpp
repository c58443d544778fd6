// Draws the game's pictures into the folder named on the command line.
#include "pictures.h"

#include <QDir>
#include <QGuiApplication>

#include <cstdio>

namespace {

// Fonts are read from their files, not looked up by name, so the pictures do
// not depend on which fonts the system would pick (Debian: fonts-liberation).
const char *const NumeralFont = "/usr/share/fonts/truetype/liberation/LiberationSerif-Bold.ttf";
const char *const TitleFont = "/usr/share/fonts/truetype/liberation/LiberationSerif-Bold.ttf";
const char *const CreditFont = "/usr/share/fonts/truetype/liberation/LiberationSerif-Italic.ttf";

// Outlines are taken at a large size and scaled down, so this only sets precision.
constexpr int OutlineSize = 256;

QRawFont loadFont(const char *path)
{
    QRawFont font(QString::fromLatin1(path), OutlineSize);
    if (!font.isValid())
        std::fprintf(stderr, "makepictures: cannot read font %s\n", path);
    return font;
}

bool save(const QImage &image, const QDir &folder, const QString &name)
{
    const QString path = folder.filePath(name);
    if (image.isNull() || !image.save(path, "PNG")) {
        std::fprintf(stderr, "makepictures: cannot write %s\n", qPrintable(path));
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char *argv[])
{
    // Fonts need a GUI application, but never a screen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: makepictures OUTPUT-FOLDER\n");
        return 2;
    }
    QDir folder(QString::fromLocal8Bit(argv[1]));
    if (!folder.mkpath(".")) {
        std::fprintf(stderr, "makepictures: cannot create %s\n", argv[1]);
        return 1;
    }

    const QRawFont numerals = loadFont(NumeralFont);
    const QRawFont capitals = loadFont(TitleFont);
    const QRawFont italic = loadFont(CreditFont);
    if (!numerals.isValid() || !capitals.isValid() || !italic.isValid())
        return 1;

    bool ok = true;
    for (int value : {1, 3, 5, 7, 9})
        ok &= save(makeTile(value, numerals), folder, QString("block%1.png").arg(value));
    ok &= save(makeTitle(capitals, italic), folder, "title.png");
    // The 32-pixel icon is the original; the others are the sizes desktops ask for.
    ok &= save(makeIcon(32), folder, "icon.png");
    for (int size : {16, 22, 24, 48, 64, 128, 256})
        ok &= save(makeIcon(size), folder, QString("icon-%1.png").arg(size));
    return ok ? 0 : 1;
}
