// A picture that can be clicked: a board block or a tile of the about box.
#pragma once

#include <QAbstractButton>
#include <QPixmap>

// Qt's button does the clicking: clicked() on a left press and release both on the
// image. It never takes the focus, so that a click leaves the keyboard's focus where
// it was. To assistive technology it is a picture, with nothing to press.
class Image : public QAbstractButton
{
    Q_OBJECT

public:
    explicit Image(QWidget *parent = nullptr);

    // Without stretching the image takes its picture's size.
    void setPicture(const QPixmap &picture);
    void setStretch(bool stretch);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QPixmap m_picture;
    bool m_stretch = false;
};
