// The announcer's accessible interface, a notification, and the showing that makes it heard.
#include "announcer.h"

#include <QAccessibleWidget>

namespace {
QAccessibleInterface *announcerAccessibleFactory(const QString &className, QObject *object)
{
    if (className == QLatin1String("Announcer") && object && object->isWidgetType())
        return new QAccessibleWidget(static_cast<QWidget *>(object), QAccessible::Notification);
    return nullptr;
}
}  // namespace

// No size and nothing to draw: it takes no room, no click and no focus.
Announcer::Announcer(QWidget *parent)
    : QWidget(parent)
{
    static const bool factoryInstalled = (QAccessible::installFactory(announcerAccessibleFactory), true);
    Q_UNUSED(factoryInstalled);
    setObjectName(QStringLiteral("announcer"));
    setGeometry(0, 0, 0, 0);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    hide();
}

// Hidden and shown again, so that even the same sentence twice is heard twice.
// The name changes while it is hidden: a screen reader asks for it on the showing.
void Announcer::announce(const QString &sentence)
{
    m_last = sentence;
    QMetaObject::invokeMethod(
            this,
            [this, sentence] {
                hide();
                setAccessibleName(sentence);
                show();
            },
            Qt::QueuedConnection);
}
