// The windows' fonts and colours, and the pictures packed into the program.
#include "game/windowstyle.h"

#include <QFontDatabase>
#include <QPalette>
#include <QPixmapCache>
#include <QResource>
#include <QWidget>
#include <QtEndian>

QFont windowFont(int pixels, bool bold)
{
    QFont font;
    // Liberation Sans keeps the narrow metrics the layouts were measured with. The
    // family is chosen once here: handed a list whose first family is missing, Qt
    // asks fontconfig for that family's fallbacks on every font it loads.
    static const QString family = [] {
        for (const char *name : {"MS Sans Serif", "Liberation Sans", "Arial"})
            if (QFontDatabase::hasFamily(QLatin1String(name)))
                return QString::fromLatin1(name);
        // fontconfig's own sans-serif: an empty family may resolve to any font at all.
        return QStringLiteral("sans-serif");
    }();
    font.setFamily(family);
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

void setBackground(QWidget *widget, const QColor &color)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, color);
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
}

namespace {
// "VPX1", width, height and colour count as 16-bit numbers, the colour table as
// 32-bit ARGB, then a byte a pixel, row after row.
QImage unpacked(const QResource &resource)
{
    const uchar *data = resource.data();
    const qint64 size = resource.size();
    constexpr int header = 10;
    if (!data || resource.compressionAlgorithm() != QResource::NoCompression || size < header
        || QByteArrayView(data, 4) != "VPX1")
        return {};
    const int width = qFromLittleEndian<quint16>(data + 4);
    const int height = qFromLittleEndian<quint16>(data + 6);
    const int colours = qFromLittleEndian<quint16>(data + 8);
    if (colours > 256 || size != header + 4 * qint64(colours) + qint64(width) * height)
        return {};
    QList<QRgb> table(colours);
    for (int i = 0; i < colours; ++i)
        table[i] = qFromLittleEndian<quint32>(data + header + 4 * i);
    QImage image(data + header + 4 * colours, width, height, width, QImage::Format_Indexed8);
    image.setColorTable(table);
    return image;
}
}  // namespace

QPixmap picture(const QString &name)
{
    const QString key = QStringLiteral("vormat:") + name;
    QPixmap pixmap;
    if (!QPixmapCache::find(key, &pixmap)) {
        const QImage image = unpacked(QResource(QStringLiteral(":/pictures/%1.pix").arg(name)));
        Q_ASSERT_X(!image.isNull(), "picture", "a picture the build packs");
        pixmap = QPixmap::fromImage(image);
        QPixmapCache::insert(key, pixmap);
    }
    return pixmap;
}

QIcon programIcon()
{
    // Every size drawn, so that a task bar or switcher never scales one: on X11 the
    // window carries them all.
    QIcon icon(picture(QStringLiteral("icon")));
    for (int size : {16, 22, 24, 48, 64, 128, 256})
        icon.addPixmap(picture(QStringLiteral("icon-%1").arg(size)));
    return icon;
}
