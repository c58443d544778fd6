// Draws one of the score panel's number labels for a range of values, the way the
// game draws them, so that the end-to-end test can read the numbers on the screen
// by comparison. Run it on the same display as the game: the fonts then match.
//
// Usage: labelsheet OUT WIDTH HEIGHT PIXELS COLOR FROM TO
// Writes, value after value, the green channel of each WIDTH x HEIGHT rendering:
// it is the channel that tells both white and maroon text from the grey panel.
#include "game/windowstyle.h"

#include <QApplication>
#include <QFile>
#include <QLabel>

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    const QStringList args = QApplication::arguments();
    if (args.size() != 8) {
        qCritical("usage: labelsheet OUT WIDTH HEIGHT PIXELS COLOR FROM TO");
        return 2;
    }
    const int width = args[2].toInt();
    const int height = args[3].toInt();
    const int from = args[6].toInt();
    const int to = args[7].toInt();

    // A patch of the grey score panel with one label on it, as in the main window.
    QWidget panel;
    panel.setFixedSize(width, height);
    setBackground(&panel, QColor(128, 128, 128));
    QLabel label(&panel);
    label.setGeometry(0, 0, width, height);
    label.setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    label.setFont(windowFont(args[4].toInt(), true));
    QPalette palette = label.palette();
    palette.setColor(QPalette::WindowText, QColor(args[5]));
    label.setPalette(palette);

    QFile out(args[1]);
    if (!out.open(QIODevice::WriteOnly)) {
        qCritical("cannot write %s", qPrintable(args[1]));
        return 1;
    }
    QByteArray green(width * height, '\0');
    for (int value = from; value <= to; ++value) {
        label.setText(QString::number(value));
        const QImage image = panel.grab().toImage().convertToFormat(QImage::Format_RGB32);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                green[y * width + x] = char(qGreen(image.pixel(x, y)));
        out.write(green);
    }
    return out.error() == QFile::NoError ? 0 : 1;
}
