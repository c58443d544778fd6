// A flat coloured panel with bevelled edges, the frame around the board and the score.
#pragma once

#include <QColor>
#include <QWidget>

class Panel : public QWidget
{
    Q_OBJECT

public:
    enum class Bevel { None, Lowered, Raised };

    explicit Panel(QWidget *parent = nullptr);

    // The outer bevel is drawn at the edge, the inner one just inside it,
    // each bevelWidth pixels wide. Children are placed from the panel's corner.
    void setBevels(Bevel outer, Bevel inner, int bevelWidth);
    void setColor(const QColor &color);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_color = Qt::lightGray;
    Bevel m_outer = Bevel::Raised;
    Bevel m_inner = Bevel::None;
    int m_bevelWidth = 1;
};
