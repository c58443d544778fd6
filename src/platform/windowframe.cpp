#include "platform/windowframe.h"

#include "platform/eventwatch.h"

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
#endif
}  // namespace

QPoint centredPlace(const QRect &available, const QSize &frame)
{
    const QPoint centred = available.topLeft()
                           + QPoint((available.width() - frame.width()) / 2, (available.height() - frame.height()) / 2);
    return {std::max(centred.x(), available.left()), std::max(centred.y(), available.top())};
}

void centreOnScreen(QWidget *window)
{
    if (const QScreen *display = window->screen())
        window->move(centredPlace(display->availableGeometry(), window->frameGeometry().size()));
    window->winId();  // the native window, to watch
    if (window->frameGeometry() != window->geometry())
        return;
    // Qt learns the frame's thickness only once the window manager has framed the
    // window; its first exposure on screen is the first moment it can be centred.
    QWindow *const handle = window->windowHandle();
    watchUntil(handle, [window, handle](QEvent *event) {
        if (event->type() != QEvent::Expose)
            return false;
        const QMargins frame = handle->frameMargins();
        if (frame.isNull())
            return false;
        // Placed by its client area: the widget may not have heard of the frame yet.
        if (const QScreen *display = window->screen()) {
            const QPoint corner = centredPlace(display->availableGeometry(), window->size().grownBy(frame));
            window->setGeometry(QRect(corner + QPoint(frame.left(), frame.top()), window->size()));
        }
        return true;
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
    xcb_flush(connection);
#else
    Q_UNUSED(window);
    Q_UNUSED(title);
#endif
}
