// Packs a 256-colour PNG into the form the game shows without decoding: a small
// header, the colour table and one byte a pixel, all little-endian. Reading a PNG
// at start-up costs more than the rest of the window's first frame; reading
// this costs a copy. Run by the build for every picture the program carries.
//
//     packpictures <in.png> <out.pix>
#include <QDataStream>
#include <QImage>
#include <QSaveFile>

#include <cstdio>

namespace {
int fail(const char *what, const char *path)
{
    std::fprintf(stderr, "packpictures: %s: %s\n", path, what);
    return 1;
}
}  // namespace

int main(int argc, char *argv[])
{
    if (argc != 3) {
        std::fputs("usage: packpictures <in.png> <out.pix>\n", stderr);
        return 2;
    }
    const QImage image(QString::fromLocal8Bit(argv[1]));
    if (image.isNull())
        return fail("not a picture", argv[1]);
    // Only pictures drawn with a colour table: packing never changes a pixel.
    if (image.format() != QImage::Format_Indexed8 || image.width() > 0xffff || image.height() > 0xffff)
        return fail("not a 256-colour picture", argv[1]);

    QByteArray out;
    QDataStream stream(&out, QIODevice::WriteOnly);
    stream.setByteOrder(QDataStream::LittleEndian);
    stream.writeRawData("VPX1", 4);
    stream << quint16(image.width()) << quint16(image.height()) << quint16(image.colorCount());
    for (QRgb colour : image.colorTable())
        stream << quint32(colour);
    for (int y = 0; y < image.height(); ++y)
        stream.writeRawData(reinterpret_cast<const char *>(image.constScanLine(y)), image.width());

    QSaveFile file(QString::fromLocal8Bit(argv[2]));
    if (!file.open(QIODevice::WriteOnly) || file.write(out) != out.size() || !file.commit())
        return fail("cannot write", argv[2]);
    return 0;
}
