// Where the game speaks to a screen reader: a widget that is never seen and that
// assistive technology knows as a notification. Each announcement shows it anew
// with the sentence as its name, and a screen reader reads a notification that is
// shown, wherever the focus is. It shows once the handler that announced has
// returned, after what Qt and the board tell of the focus and the cells meanwhile:
// a screen reader cuts short what it is saying for each new thing, and the
// announcement is what the player waits for.
#pragma once

#include <QWidget>

class Announcer : public QWidget
{
    Q_OBJECT

public:
    explicit Announcer(QWidget *parent);

    void announce(const QString &sentence);
    // The last sentence shown, or about to be.
    QString lastAnnounced() const { return m_last; }

private:
    QString m_last;
};
