#include "platform/image.h"

#include <QAccessibleWidget>
#include <QMetaMethod>
#include <QPainter>

namespace {
class ImageAccessible : public QAccessibleWidget
{
public:
    explicit ImageAccessible(Image *image)
        : QAccessibleWidget(image, QAccessible::Graphic)
    {
    }

    Image *image() const { return static_cast<Image *>(widget()); }

    // Asked each time: the click handler may be connected after the interface was made.
    QAccessible::Role role() const override
    {
        return image()->isClickable() ? QAccessible::Button : QAccessible::Graphic;
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        if (image()->isVisible() && !image()->isReachable())
            state.invisible = true;  // covered by a sibling
        return state;
    }

    QStringList actionNames() const override
    {
        if (image()->isClickable() && image()->isReachable())
            return {pressAction()};
        return {};
    }

    void doAction(const QString &name) override
    {
        if (name == pressAction() && image()->isClickable() && image()->isReachable())
            image()->click();
    }
};

QAccessibleInterface *imageAccessibleFactory(const QString &className, QObject *object)
{
    if (className == QLatin1String("Image") && object && object->isWidgetType())
        return new ImageAccessible(static_cast<Image *>(object));
    return nullptr;
}
}  // namespace

Image::Image(QWidget *parent)
    : QAbstractButton(parent)
{
    setFocusPolicy(Qt::NoFocus);
    static const bool factoryInstalled = (QAccessible::installFactory(imageAccessibleFactory), true);
    Q_UNUSED(factoryInstalled);
}

bool Image::isClickable() const
{
    return isSignalConnected(QMetaMethod::fromSignal(&QAbstractButton::clicked));
}

bool Image::isReachable() const
{
    if (!isVisible())
        return false;
    const QWidget *parent = parentWidget();
    return !parent || parent->childAt(geometry().center()) == this;
}

void Image::setPicture(const QPixmap &picture)
{
    m_picture = picture;
    if (!m_stretch && !picture.isNull())
        resize(picture.deviceIndependentSize().toSize());
    update();
}

void Image::setStretch(bool stretch)
{
    m_stretch = stretch;
    update();
}

void Image::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // Never smoothed: a stretched picture repeats or drops whole pixels, as a
    // stretched 16-colour bitmap does.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.drawPixmap(rect(), m_picture);
}
