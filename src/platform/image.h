// A picture that can be clicked: a board block or a tile of the about box.
#pragma once

#include <QPixmap>
#include <QWidget>

class Image : public QWidget
{
    Q_OBJECT

public:
    explicit Image(QWidget *parent = nullptr);

    // Without stretching the image takes its picture's size.
    void setPicture(const QPixmap &picture);
    void setStretch(bool stretch);

    // An image with a click handler is a button to assistive technology, pressable
    // while it is shown and not covered by a sibling.
    bool isClickable() const;
    bool isReachable() const;
    void click();  // what a press through assistive technology does

signals:
    // A left press and release, both on this image.
    void clicked();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QPixmap m_picture;
    bool m_stretch = false;
    bool m_pressed = false;
};
