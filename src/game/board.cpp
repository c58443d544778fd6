// The board's keys, its focus ring, and what it tells assistive technology of its cells.
#include "game/board.h"

#include "boardaccessible.h"

#include <QAccessible>
#include <QKeyEvent>
#include <QPainter>

#include <algorithm>
#include <utility>

Board::Board(const Game &game, QWidget *parent)
    : Panel(parent)
    , m_game(game)
{
    installBoardAccessibility();
    // Tab brings the focus here, a click never does: the mouse player's board
    // stays as it always was.
    setFocusPolicy(Qt::TabFocus);
    m_namedTop.fill(-1);  // no value yet: every cell is told of at the first deal
}

bool Board::showsFocus() const
{
    return m_keyboardUsed && hasFocus();
}

QString Board::cellName(Game::Cell cell) const
{
    return tr("%1, rivi %2 sarake %3").arg(valueName(cell)).arg(cell.row + 1).arg(cell.column + 1);
}

QString Board::valueName(Game::Cell cell) const
{
    const int top = m_game.topBlockAt(cell);
    return top < 0 ? tr("tyhjä") : QString::number(Game::blockValue(top));
}

void Board::choose(Game::Cell cell)
{
    if (isVisible())
        emit cellChosen(cell);
}

// Told once the handler that changed the blocks has returned, after what the
// game announced about it: a screen reader reads events in order, and the
// announcement is the one the player waits for.
void Board::blocksChanged()
{
    if (std::exchange(m_namesPending, true))
        return;
    QMetaObject::invokeMethod(this, &Board::tellNames, Qt::QueuedConnection);
}

// A cell is named by its top block's value, so a block that uncovers one of the
// same value changes nothing a screen reader could say.
void Board::tellNames()
{
    m_namesPending = false;
    for (int index = 0; index < cellCount; ++index) {
        const int top = m_game.topBlockAt(cellAt(index));
        const int value = top < 0 ? 0 : Game::blockValue(top);
        if (value == m_namedTop[index])
            continue;
        m_namedTop[index] = value;
        QAccessibleEvent event(this, QAccessible::NameChanged);
        event.setChild(index);
        QAccessible::updateAccessibility(&event);
    }
}

// Tab may find the board already focused, as Qt focuses it when the window is
// activated: the keys are in use then too, and a screen reader hears of the cell.
bool Board::event(QEvent *event)
{
    const bool tab = event->type() == QEvent::KeyPress
                     && (static_cast<QKeyEvent *>(event)->key() == Qt::Key_Tab
                         || static_cast<QKeyEvent *>(event)->key() == Qt::Key_Backtab);
    const bool hadFocus = hasFocus();
    const bool handled = Panel::event(event);
    if (tab) {
        m_keyboardUsed = true;
        update();
        if (hadFocus && hasFocus())
            tellFocus();
    }
    return handled;
}

void Board::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Left:
        return moveFocus(-1, 0);
    case Qt::Key_Right:
        return moveFocus(1, 0);
    case Qt::Key_Up:
        return moveFocus(0, -1);
    case Qt::Key_Down:
        return moveFocus(0, 1);
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        m_keyboardUsed = true;
        update();
        // A key held down takes one block, as one click does.
        if (!event->isAutoRepeat())
            choose(m_focus);
        return;
    case Qt::Key_S:
        if (event->modifiers() != Qt::NoModifier)
            break;  // Alt+S and the like are the window's
        if (!event->isAutoRepeat())
            emit countersAsked();
        return;
    default:
        break;
    }
    Panel::keyPressEvent(event);
}

// At the edge the focus stays where it is, and says so: a screen reader would
// otherwise stay silent, as the focus has not moved.
void Board::moveFocus(int columns, int rows)
{
    m_keyboardUsed = true;
    const Game::Cell was = m_focus;
    m_focus.column = std::clamp(m_focus.column + columns, 0, Game::boardSide - 1);
    m_focus.row = std::clamp(m_focus.row + rows, 0, Game::boardSide - 1);
    update();
    if (m_focus == was)
        emit edgeReached();
    else
        tellFocus();
}

void Board::focusInEvent(QFocusEvent *event)
{
    if (event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason)
        m_keyboardUsed = true;
    update();
    // Qt tells of the board's own focus once this returns; the focused cell is told
    // after it, so that it is the cell a screen reader reads.
    QMetaObject::invokeMethod(this, &Board::tellFocus, Qt::QueuedConnection);
}

void Board::focusOutEvent(QFocusEvent *)
{
    update();
}

// Hidden at game over, the board lets the focus go as at the title, where no
// control holds it: Qt would otherwise leave it here, where no key reaches.
void Board::hideEvent(QHideEvent *)
{
    if (hasFocus())
        clearFocus();
}

void Board::tellFocus()
{
    if (!hasFocus())
        return;
    QAccessibleEvent event(this, QAccessible::Focus);
    event.setChild(indexOf(m_focus));
    QAccessible::updateAccessibility(&event);
}

// The ring lies in the gap around the focused cell, where no block ever covers it.
void Board::paintEvent(QPaintEvent *event)
{
    Panel::paintEvent(event);
    if (!showsFocus())
        return;
    QPainter painter(this);
    painter.setPen(QPen(Qt::white, 2));
    const QPoint corner = cellCorner(m_focus);
    painter.drawRect(QRectF(corner.x() - 1, corner.y() - 1, blockSize + 2, blockSize + 2));
}
