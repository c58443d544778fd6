/*
 * Paints a filled rectangle with up to two nested bevels; the setters store the look and schedule
 * a repaint, and painting passes what the outer bevel leaves to the inner one.
 */
#include "platform/panel.h"

#include <QPainter>

namespace {
const QColor highlight(255, 255, 255);
const QColor shadow(128, 128, 128);

// Draws one bevel ring just inside rect and returns what is left inside it.
QRect drawBevel(QPainter &painter, QRect rect, Panel::Bevel bevel, int width)
{
    if (bevel == Panel::Bevel::None)
        return rect;
    const QColor topLeft = bevel == Panel::Bevel::Raised ? highlight : shadow;
    const QColor bottomRight = bevel == Panel::Bevel::Raised ? shadow : highlight;
    for (int i = 0; i < width; ++i) {
        painter.setPen(topLeft);
        painter.drawLine(rect.topLeft(), rect.topRight());
        painter.drawLine(rect.topLeft(), rect.bottomLeft());
        // Drawn second, so this colour takes the two corners both pairs of lines share.
        painter.setPen(bottomRight);
        painter.drawLine(rect.bottomLeft(), rect.bottomRight());
        painter.drawLine(rect.topRight(), rect.bottomRight());
        // Two rings turn 100 by 50 into 96 by 46.
        rect.adjust(1, 1, -1, -1);
    }
    return rect;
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
