// Text outlines straight from a font file, filled without antialiasing so the
// ink is one solid colour.
#include "pictures.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

QPainterPath textPath(const QRawFont &font, const QString &text)
{
    const QList<quint32> glyphs = font.glyphIndexesForString(text);
    const QList<QPointF> advances = font.advancesForGlyphIndexes(glyphs, QRawFont::KernedAdvances);
    QPainterPath path;
    path.setFillRule(Qt::WindingFill);
    double x = 0;
    for (qsizetype i = 0; i < glyphs.size(); ++i) {
        path.addPath(font.pathForGlyph(glyphs[i]).translated(x, 0));
        x += advances[i].x();
    }
    return path;
}

// Fills the path scaled by (sx, sy), optionally trims spurs, and cuts the result to its ink.
static Mask rasterise(const QPainterPath &path, double sx, double sy, bool trimSpurs)
{
    const QTransform scale = QTransform::fromScale(sx, sy);
    const QRectF bounds = scale.map(path).boundingRect();
    // A fixed margin and whole-pixel shift keep the sampling the same on every run.
    const QTransform place
            = scale * QTransform::fromTranslate(2 - std::floor(bounds.left()), 2 - std::floor(bounds.top()));
    QImage canvas(int(bounds.width()) + 5, int(bounds.height()) + 5, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::transparent);
    {
        QPainter painter(&canvas);
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::black);
        painter.drawPath(place.map(path));
    }
    Mask full{canvas.width(), canvas.height(), {}};
    full.bits.resize(std::size_t(full.width) * full.height);
    for (int y = 0; y < full.height; ++y)
        for (int x = 0; x < full.width; ++x)
            full.bits[std::size_t(y) * full.width + x] = qAlpha(canvas.pixel(x, y)) ? 1 : 0;

    if (trimSpurs) {
        // Where a curve just grazes a pixel centre it leaves a lone nub with a
        // single neighbour; on large letters that reads as a speck.
        Mask trimmed = full;
        for (int y = 0; y < full.height; ++y)
            for (int x = 0; x < full.width; ++x) {
                const int neighbours = full.at(x - 1, y) + full.at(x + 1, y) + full.at(x, y - 1) + full.at(x, y + 1);
                if (full.at(x, y) && neighbours <= 1)
                    trimmed.bits[std::size_t(y) * full.width + x] = 0;
            }
        full = trimmed;
    }

    int left = full.width, top = full.height, right = -1, bottom = -1;
    for (int y = 0; y < full.height; ++y)
        for (int x = 0; x < full.width; ++x)
            if (full.at(x, y)) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    Mask mask;
    if (right < 0)
        return mask;
    mask.width = right - left + 1;
    mask.height = bottom - top + 1;
    mask.bits.resize(std::size_t(mask.width) * mask.height);
    for (int y = 0; y < mask.height; ++y)
        for (int x = 0; x < mask.width; ++x)
            mask.bits[std::size_t(y) * mask.width + x] = full.at(left + x, top + y);
    return mask;
}

Mask fitInk(const QPainterPath &path, QSize box, InkStyle style)
{
    const QRectF bounds = path.boundingRect();
    if (bounds.isEmpty())
        return {};
    double sx = box.width() / bounds.width(), sy = box.height() / bounds.height();
    if (style.keepAspect)
        sx = sy = std::min(sx, sy);
    // Pixel rounding can add a row or column; shrink in small steps until it fits.
    for (;;) {
        Mask mask = rasterise(path, sx, sy, style.trimSpurs);
        if (mask.width <= box.width() && mask.height <= box.height())
            return mask;
        sx *= 0.995;
        sy *= 0.995;
    }
}
