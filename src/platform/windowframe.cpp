// Where a top-level window is placed, and what the window manager is told of its frame.
#include "platform/windowframe.h"

#include "platform/eventwatch.h"

#include <QCursor>
#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#ifdef VORMAT_HAVE_XCB
#include <QtGui/qguiapplication_platform.h>
#include <xcb/xcb.h>
#endif

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <vector>

namespace {
#ifdef VORMAT_HAVE_XCB
xcb_atom_t atom(xcb_connection_t *connection, const char *name)
{
    const xcb_intern_atom_cookie_t cookie = xcb_intern_atom(connection, 0, uint16_t(qstrlen(name)), name);
    xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(connection, cookie, nullptr);
    const xcb_atom_t found = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return found;
}

// A property of the root window, as 32-bit numbers.
std::vector<uint32_t> rootNumbers(xcb_connection_t *connection, xcb_window_t root, const char *name)
{
    const xcb_get_property_cookie_t cookie
            = xcb_get_property(connection, 0, root, atom(connection, name), XCB_ATOM_CARDINAL, 0, 1024);
    xcb_get_property_reply_t *reply = xcb_get_property_reply(connection, cookie, nullptr);
    std::vector<uint32_t> numbers;
    if (reply && reply->format == 32) {
        const auto *values = static_cast<const uint32_t *>(xcb_get_property_value(reply));
        numbers.assign(values, values + xcb_get_property_value_length(reply) / 4);
    }
    std::free(reply);
    return numbers;
}
#endif

// The part of a monitor that windows may use, without the desktop's panels. Qt
// knows it only where there is one monitor; GNOME's window manager also tells it for
// each monitor (_GTK_WORKAREAS_D<desktop>, in the X server's pixels).
QRect freeArea(const QScreen *display)
{
#ifdef VORMAT_HAVE_XCB
    const auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (xcb_connection_t *connection = x11 ? x11->connection() : nullptr) {
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
        const std::vector<uint32_t> desktop = rootNumbers(connection, root, "_NET_CURRENT_DESKTOP");
        const QByteArray name = "_GTK_WORKAREAS_D" + QByteArray::number(desktop.empty() ? 0 : desktop[0]);
        const std::vector<uint32_t> areas = rootNumbers(connection, root, name.constData());
        const QRect monitor = display->geometry();  // its corner in the server's pixels, its size in Qt's
        const qreal scale = display->devicePixelRatio();
        for (std::size_t i = 0; i + 3 < areas.size(); i += 4) {
            const QPointF corner = (QPointF(areas[i], areas[i + 1]) - monitor.topLeft()) / scale + monitor.topLeft();
            const QRect area(corner.toPoint(), (QSizeF(areas[i + 2], areas[i + 3]) / scale).toSize());
            if (monitor.contains(area.center()))
                return area & monitor;
        }
    }
#endif
    return display->availableGeometry();
}
}  // namespace

QPoint centredPlace(const QRect &available, const QSize &frame)
{
    const QPoint centred = available.topLeft()
                           + QPoint((available.width() - frame.width()) / 2, (available.height() - frame.height()) / 2);
    return {std::max(centred.x(), available.left()), std::max(centred.y(), available.top())};
}

namespace {
// The monitor a desktop opens a new window on: GNOME's and KDE's window managers
// take the one under the pointer.
const QScreen *screenForNewWindow(const QWidget *window)
{
    if (const QScreen *pointed = QGuiApplication::screenAt(QCursor::pos()))
        return pointed;
    return window->screen();
}

// Places a window by the top left corner of its frame, which place works out from
// the frame's margins: now with guessed margins and, where the window manager frames
// the window otherwise, again on the window's first exposure, the first moment Qt
// knows the frame's real thickness. The window is placed by its client area: the
// widget may not have heard of the frame yet.
void placeFramed(QWidget *window, const QMargins &guessed, std::function<QPoint(const QMargins &)> place)
{
    const auto placeBy = [window, place](const QMargins &frame) {
        const QPoint corner = place(frame);
        window->setGeometry(QRect(corner + QPoint(frame.left(), frame.top()), window->size()));
    };
    QWindow *const handle = window->windowHandle();
    const QMargins known = handle ? handle->frameMargins() : QMargins();
    placeBy(known.isNull() ? guessed : known);
    if (!known.isNull() || !handle)
        return;
    watchUntil(handle, [handle, guessed, placeBy](QEvent *event) {
        if (event->type() != QEvent::Expose)
            return false;
        // Read while the window manager is still framing the window, the margins can
        // come out as nothing or as nonsense (KWin: negative); the next exposure has them.
        const QMargins frame = handle->frameMargins();
        if (frame.isNull() || std::min({frame.left(), frame.top(), frame.right(), frame.bottom()}) < 0)
            return false;
        if (frame != guessed)
            placeBy(frame);
        return true;
    });
}
}  // namespace

void centreOnScreen(QWidget *window)
{
    window->winId();  // the native window, to watch
    placeFramed(window, {}, [window](const QMargins &frame) {
        const QScreen *display = screenForNewWindow(window);
        return display ? centredPlace(freeArea(display), window->size().grownBy(frame)) : window->pos();
    });
}

void makeDialogOf(QWidget *dialog, QWidget *owner)
{
    dialog->winId();
    owner->winId();
    // Told the window system as the dialog is mapped: on X11 its WM_TRANSIENT_FOR
    // (Qt's hidden leader window otherwise), on Wayland its xdg_toplevel's parent.
    dialog->windowHandle()->setTransientParent(owner->windowHandle());
}

void centreOver(QWidget *dialog, const QWidget *owner)
{
    dialog->winId();
    const QMargins ownerFrame = owner->windowHandle() ? owner->windowHandle()->frameMargins() : QMargins();
    placeFramed(dialog, ownerFrame, [dialog, owner](const QMargins &frame) {
        const QRect over = owner->frameGeometry();
        const QSize size = dialog->size().grownBy(frame);
        const QScreen *display = QGuiApplication::screenAt(over.center());
        if (!display)
            display = owner->screen();
        QRect centred(over.center() - QPoint(size.width() / 2, size.height() / 2), size);
        if (display) {
            // Within the monitor's free area, its top left corner kept in reach first.
            const QRect room = freeArea(display);
            centred.moveRight(std::min(centred.right(), room.right()));
            centred.moveBottom(std::min(centred.bottom(), room.bottom()));
            centred.moveLeft(std::max(centred.left(), room.left()));
            centred.moveTop(std::max(centred.top(), room.top()));
        }
        return centred.topLeft();
    });
}

void setFixedFrame(QWidget *window, const QString &title)
{
#ifdef VORMAT_HAVE_XCB
    // The offscreen platform answers as X11 too, without a connection.
    const auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t *connection = x11 ? x11->connection() : nullptr;
    if (!connection)
        return;
    const auto id = xcb_window_t(window->winId());

    // Qt's Motif hints always allow resizing, and with it window managers such as
    // openbox offer maximising; these allow moving and closing only.
    enum : uint32_t { Functions = 1, Decorations = 2 };
    enum : uint32_t { FunctionMove = 4, FunctionClose = 32 };
    enum : uint32_t { DecorBorder = 2, DecorTitle = 8, DecorMenu = 16 };
    const uint32_t hints[5]
            = {Functions | Decorations, FunctionMove | FunctionClose, DecorBorder | DecorTitle | DecorMenu, 0, 0};
    const xcb_atom_t motif = atom(connection, "_MOTIF_WM_HINTS");
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, motif, motif, 32, 5, hints);

    const QByteArray latin = title.toLatin1();
    const QByteArray utf8 = title.toUtf8();
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, XCB_ATOM_WM_ICON_NAME, XCB_ATOM_STRING, 8,
                        uint32_t(latin.size()), latin.constData());
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, atom(connection, "_NET_WM_ICON_NAME"),
                        atom(connection, "UTF8_STRING"), 8, uint32_t(utf8.size()), utf8.constData());
    // Instance and class, each ended by a zero byte.
    const QByteArray wmClass = latin + '\0' + latin + '\0';
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8,
                        uint32_t(wmClass.size()), wmClass.constData());
    // The desktop entry, by the name Wayland's app id carries: KDE reads the first,
    // GNOME and GTK's tools the second.
    const QByteArray entry = QGuiApplication::desktopFileName().toUtf8();
    if (!entry.isEmpty()) {
        const xcb_atom_t utf8String = atom(connection, "UTF8_STRING");
        for (const char *name : {"_KDE_NET_WM_DESKTOP_FILE", "_GTK_APPLICATION_ID"})
            xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, atom(connection, name), utf8String, 8,
                                uint32_t(entry.size()), entry.constData());
    }
    xcb_flush(connection);
#else
    Q_UNUSED(window);
    Q_UNUSED(title);
#endif
}
