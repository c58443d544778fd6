// A picture on a clickable widget: drawn as stored or stretched, never smoothed.
#include "platform/image.h"

#include <QAccessibleWidget>
#include <QPainter>

namespace {
// Qt would present a button subclass as a push button. A picture is a picture to
// assistive technology: the board's blocks are reached through its cells instead.
QAccessibleInterface *imageAccessibleFactory(const QString &className, QObject *object)
{
    if (className == QLatin1String("Image") && object && object->isWidgetType())
        return new QAccessibleWidget(static_cast<QWidget *>(object), QAccessible::Graphic);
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

void Image::setPicture(const QPixmap &picture)
{
    m_picture = picture;
    // A null picture keeps the old size; 64 pixels at device pixel ratio 2 give a width of 32.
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
