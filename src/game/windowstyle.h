// Fonts and colours shared by the game's windows.
#pragma once

#include <QColor>
#include <QFont>
#include <QIcon>

class QWidget;

// "MS Sans Serif" where the system has it, otherwise a plain sans-serif, at a
// character height in pixels.
QFont windowFont(int pixels, bool bold);

// Fills the widget's background with a flat colour.
void setBackground(QWidget *widget, const QColor &color);

// The torch, in both its sizes.
QIcon programIcon();
