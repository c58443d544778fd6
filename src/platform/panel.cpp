// A panel drawn as a filled rectangle inside its bevels.
#include "platform/panel.h"

#include <QPainter>
#include <QPalette>
#include <qdrawutil.h>

namespace {
// Each bevel ring is Qt's shaded panel, lit from the top left.
QPalette bevelColours()
{
    QPalette palette;
    palette.setColor(QPalette::Light, QColor(255, 255, 255));
    palette.setColor(QPalette::Dark, QColor(128, 128, 128));
    return palette;
}

// Draws one bevel ring just inside rect and returns what is left inside it.
QRect drawBevel(QPainter &painter, QRect rect, Panel::Bevel bevel, int width)
{
    if (bevel == Panel::Bevel::None)
        return rect;
    static const QPalette colours = bevelColours();
    qDrawShadePanel(&painter, rect, colours, bevel == Panel::Bevel::Lowered, width);
    return rect.adjusted(width, width, -width, -width);
}
}  // namespace

Panel::Panel(QWidget *parent)
    : QWidget(parent)
{
    // Qt skips erasing the background, so paintEvent must cover every pixel itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void Panel::setBevels(Bevel outer, Bevel inner, int bevelWidth)
{
    m_outer = outer;
    m_inner = inner;
    m_bevelWidth = bevelWidth;
    update();
}

void Panel::setColor(const QColor &color)
{
    m_color = color;
    update();
}

void Panel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), m_color);
    const QRect inside = drawBevel(painter, rect(), m_outer, m_bevelWidth);
    // With no outer bevel, inside is still the whole panel.
    drawBevel(painter, inside, m_inner, m_bevelWidth);
}
