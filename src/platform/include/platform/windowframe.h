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

// Centres the window's frame on the monitor a desktop opens a new window on, the
// one under the pointer, now and, once the window manager has put a frame around
// it and said how thick, again.
void centreOnScreen(QWidget *window);

// Makes dialog the dialog of owner to the window system: transient for it, so that
// every window manager keeps it above owner and places it with it. Who deletes
// either window stays as it was.
void makeDialogOf(QWidget *dialog, QWidget *owner);

// Centres dialog's frame over owner's, within owner's monitor: now, with owner's
// frame as the guess for the dialog's until the window manager has framed it, and
// once framed, again.
void centreOver(QWidget *dialog, const QWidget *owner);

// On X11, before the window is first shown: a frame with only the system menu and
// the close button, not resizable, the title as the window's icon name and class,
// which task bars show, and the desktop entry (QGuiApplication::desktopFileName)
// that KDE and GNOME match the window with. Elsewhere it does nothing.
void setFixedFrame(QWidget *window, const QString &title);
