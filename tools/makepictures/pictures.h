// The game's pictures and the lettering they share.
#pragma once

#include <QImage>
#include <QPainterPath>
#include <QRawFont>
#include <QSize>

#include <cstdint>
#include <vector>

// Which pixels a shape covers, cut to the shape's own bounds.
struct Mask
{
    int width = 0, height = 0;
    std::vector<std::uint8_t> bits;
    bool at(int x, int y) const
    {
        return x >= 0 && y >= 0 && x < width && y < height && bits[std::size_t(y) * width + x];
    }
};

// The outline of `text` set in `font`, baseline at y = 0.
QPainterPath textPath(const QRawFont &font, const QString &text);

struct InkStyle
{
    bool keepAspect = true;  // otherwise stretched to fill the box both ways
    bool trimSpurs = false;  // for large letters: drop lone pixels on their curves
};

// The largest filling of `path` without antialiasing that fits in `box`.
Mask fitInk(const QPainterPath &path, QSize box, InkStyle style);

// Block tile for value 1, 3, 5, 7 or 9: 60 x 60, black plus fifteen shades of its tint.
QImage makeTile(int value, const QRawFont &numerals);

// The title wall, 371 x 244 in sixteen greys.
QImage makeTitle(const QRawFont &capitals, const QRawFont &italic);

// The torch icon, `size` pixels square, in the sixteen standard colours.
QImage makeIcon(int size);
