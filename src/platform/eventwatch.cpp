// An event filter that removes itself once its handler says it is done.
#include "platform/eventwatch.h"

namespace {

class EventWatch : public QObject
{
    Q_OBJECT

public:
    EventWatch(QObject *object, std::function<bool(QEvent *)> handle)
        : QObject(object)
        , m_handle(std::move(handle))
    {
        object->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *object, QEvent *event) override
    {
        if (m_handle && m_handle(event)) {
            m_handle = {};
            object->removeEventFilter(this);
            deleteLater();
        }
        // False even for the event that ends the watch, so the object itself still gets every
        // event.
        return false;
    }

private:
    std::function<bool(QEvent *)> m_handle;
};

}  // namespace

void watchUntil(QObject *object, std::function<bool(QEvent *event)> handle)
{
    new EventWatch(object, std::move(handle));
}

#include "eventwatch.moc"
