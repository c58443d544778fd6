// Two mends of Qt 6.4's AT-SPI bridge.
//
// The bridge reads the accessibility bus's status (org.a11y.Status:
// IsEnabled, ScreenReaderEnabled) once: when the program starts, or when the bus
// itself appears. A screen reader that starts later sets those properties on a bus
// that is already there, and the bridge never looks again (later Qt versions follow
// the properties' changes themselves). So the game follows them here and, when one
// turns true while accessibility is off, asks the bridge to read the status again,
// through the slot it reads it with when the bus appears. Built against Qt 6.4's
// private header, which only this mend uses.
#include "platform/screenreader.h"

#include <QAccessible>
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusVariant>
#include <QVariantMap>
#include <QWidget>

#if __has_include(<QtGui/private/qspiaccessiblebridge_p.h>) && QT_VERSION < QT_VERSION_CHECK(6, 5, 0)
#include <QtGui/private/dbusconnection_p.h>
#include <QtGui/private/qspiaccessiblebridge_p.h>
#define VORMAT_WAKE_SPI_BRIDGE 1
#endif

namespace {
const QString statusService = QStringLiteral("org.a11y.Bus");
const QString statusPath = QStringLiteral("/org/a11y/bus");
const QString statusInterface = QStringLiteral("org.a11y.Status");

#ifdef VORMAT_WAKE_SPI_BRIDGE
// The bridge's connection object has no parent to find it by, only the bridge's
// private member. An explicit instantiation may name a private member, and hands it
// out here.
struct BridgeConnection
{
    friend DBusConnection *QSpiAccessibleBridge::*member(BridgeConnection);
};
template<DBusConnection *QSpiAccessibleBridge::*Member>
struct ExposeMember
{
    friend DBusConnection *QSpiAccessibleBridge::*member(BridgeConnection) { return Member; }
};
template struct ExposeMember<&QSpiAccessibleBridge::dbusConnection>;
#endif

// Two ways the bridge stays off. Where the desktop's accessibility bus was running
// at start-up, the connection found the bus's address on the X display and
// connected, and said so before the bridge listened: it is on, and only the bridge
// does not know. Otherwise it read the status as off and waits; it reads the status
// again in its slot for the bus appearing, and connects if it is on now.
void askBridgeToReadStatus()
{
#ifdef VORMAT_WAKE_SPI_BRIDGE
    QSpiAccessibleBridge *bridge = QSpiAccessibleBridge::instance();
    DBusConnection *connection = bridge ? bridge->*member(BridgeConnection{}) : nullptr;
    if (!connection)
        return;
    if (connection->isEnabled())
        bridge->enabledChanged(true);
    else
        QMetaObject::invokeMethod(connection, "serviceRegistered", Qt::QueuedConnection);
#endif
}

class StatusWatch : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

public slots:
    void propertiesChanged(const QString &interface, const QVariantMap &changed, const QStringList &)
    {
        if (interface != statusInterface || QAccessible::isActive())
            return;
        const auto turnedOn = [&](const char *name) { return changed.value(QLatin1String(name)).toBool(); };
        if (turnedOn("IsEnabled") || turnedOn("ScreenReaderEnabled"))
            askBridgeToReadStatus();
    }
};
class ShowRenewal : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *object, QEvent *event) override
    {
        if (event->type() == QEvent::Show && QAccessible::isActive())
            renew(static_cast<QWidget *>(object));
        return false;
    }

private:
    static void renew(QWidget *widget)
    {
        for (QWidget *child : widget->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
            if (!child->isWindow())
                renew(child);
        if (QAccessibleInterface *known = QAccessible::queryAccessibleInterface(widget))
            QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(known));
    }
};
}  // namespace

void followScreenReader()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    auto *watch = new StatusWatch(QCoreApplication::instance());
    bus.connect(statusService, statusPath, QStringLiteral("org.freedesktop.DBus.Properties"),
                QStringLiteral("PropertiesChanged"), watch, SLOT(propertiesChanged(QString, QVariantMap, QStringList)));
}

// The client's cache keeps an object's states until the object's own events change
// them, and Qt's events on show change "showing" alone; a new object has no cache.
// Before Qt says the widget is showing, its interfaces and those of everything on it
// are dropped, so that each is made anew, with a new path on the bus, when next
// asked for.
// One filter for every such widget, which has no child added for it.
void renewAccessibleWhenShown(QWidget *widget)
{
    static ShowRenewal *const renewal = new ShowRenewal(QCoreApplication::instance());
    widget->installEventFilter(renewal);
}

#include "screenreader.moc"
