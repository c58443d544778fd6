// Where the game speaks to a screen reader: a widget that is never seen and that
// assistive technology knows as a notification. Each announcement shows it anew
// with the sentence as its name, and a screen reader reads a notification that is
// shown, wherever the focus is.
#pragma once

#include <QWidget>

class Announcer : public QWidget
{
    Q_OBJECT

public:
    explicit Announcer(QWidget *parent);

    void announce(const QString &sentence);
    QString lastAnnounced() const { return accessibleName(); }
};
