// Which of Qt's window-system platforms the program starts on, decided before Qt's
// application object exists.
#pragma once

#include <QByteArray>

// The platform the game asks Qt for, or an empty name to leave the choice to Qt.
//
// On a Wayland session whose compositor cannot draw window frames (it offers no
// xdg-decoration manager: GNOME's mutter, weston), a Qt window on Wayland gets Qt's
// own title bar, unlike any other window there, with a maximise button the fixed
// window cannot use. Where the session also runs XWayland, the game asks for X11
// instead, and the desktop frames it as its own. A compositor that decorates
// (KWin) keeps the game on Wayland. A player's own QT_QPA_PLATFORM is always obeyed.
QByteArray sessionPlatform();

// The same decision from its facts: the player's QT_QPA_PLATFORM, whether Qt would
// start on Wayland, whether an X display is there, and whether the compositor
// decorates windows (asked only when the rest leaves it open).
template<typename AskCompositor>
QByteArray sessionPlatform(const QByteArray &playerChoice, bool onWayland, bool hasXDisplay,
                           AskCompositor compositorDecorates)
{
    if (!playerChoice.isEmpty() || !onWayland || !hasXDisplay)
        return {};
    // Wayland stays the fallback should the X display fail to open.
    return compositorDecorates() ? QByteArray() : QByteArrayLiteral("xcb;wayland");
}

// Whether the Wayland compositor the session names (WAYLAND_DISPLAY) offers the
// xdg-decoration manager, through libwayland-client, loaded only for this question.
// A compositor that cannot be reached, or a library that cannot be loaded, counts
// as one that decorates: the game then stays where Qt puts it.
bool waylandCompositorDecorates();
