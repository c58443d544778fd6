// Fonts, colours and pictures shared by the game's windows.
#pragma once

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QPixmap>

class QWidget;

// "MS Sans Serif" where the system has it, otherwise a plain sans-serif, at a
// character height in pixels.
QFont windowFont(int pixels, bool bold);

// Fills the widget's background with a flat colour.
void setBackground(QWidget *widget, const QColor &color);

// One of the pictures the program carries, by the name of its PNG without the
// suffix ("title", "block5"); loaded once and then shared.
QPixmap picture(const QString &name);

// The torch, in every size it is drawn in (16 to 256 pixels).
QIcon programIcon();
