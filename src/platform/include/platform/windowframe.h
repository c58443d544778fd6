// A top-level window's frame: where it is placed, and what the window manager is
// told about it that Qt has no words for.
#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

class QWidget;

// The top left corner of a frame centred on the screen's free area, but never off
// its top or left edge: a window larger than the screen keeps its menu in reach.
QPoint centredPlace(const QRect &available, const QSize &frame);

// Centres the window's frame now and, once the window manager has put a frame
// around it and said how thick, centres the frame again.
void centreOnScreen(QWidget *window);

// On X11, before the window is first shown: a frame with only the system menu and
// the close button, not resizable, and the title as the window's icon name and
// class, which task bars show. Elsewhere it does nothing.
void setFixedFrame(QWidget *window, const QString &title);
