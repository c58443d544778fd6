// The board's accessible interface and its nine cells, each pressed as Space presses it.
#include "boardaccessible.h"

#include "game/board.h"

#include <QAccessibleWidget>
#include <QPointer>

#include <array>

namespace {
// A cell has no object of its own: it is a place on the board, pressed as the
// Space key presses it.
class CellAccessible : public QAccessibleInterface, public QAccessibleActionInterface
{
public:
    CellAccessible(Board *board, int index)
        : m_board(board)
        , m_cell(Board::cellAt(index))
    {
    }

    bool isValid() const override { return m_board; }
    QObject *object() const override { return nullptr; }
    QWindow *window() const override { return m_board->window()->windowHandle(); }
    QList<QPair<QAccessibleInterface *, QAccessible::Relation>> relations(QAccessible::Relation) const override
    {
        return {};
    }
    QAccessibleInterface *focusChild() const override { return nullptr; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    QAccessibleInterface *parent() const override { return QAccessible::queryAccessibleInterface(m_board); }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }

    QString text(QAccessible::Text t) const override
    {
        return t == QAccessible::Name ? m_board->cellName(m_cell) : QString();
    }
    void setText(QAccessible::Text, const QString &) override {}

    QRect rect() const override
    {
        const QPoint corner = m_board->mapToGlobal(Board::cellCorner(m_cell));
        return {corner, QSize(Board::blockSize, Board::blockSize)};
    }

    QAccessible::Role role() const override { return QAccessible::Button; }

    QAccessible::State state() const override
    {
        QAccessible::State state;
        state.focusable = true;
        state.focused = m_board->hasFocus() && m_board->focusedCell() == m_cell;
        state.invisible = !m_board->isVisible();
        return state;
    }

    void *interface_cast(QAccessible::InterfaceType type) override
    {
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface *>(this) : nullptr;
    }

    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString &name) override
    {
        if (name == pressAction())
            m_board->choose(m_cell);
    }
    QStringList keyBindingsForAction(const QString &) const override { return {}; }

private:
    QPointer<Board> m_board;
    Game::Cell m_cell;
};

// The board with the nine cells for children in place of the blocks, which a
// screen reader would otherwise find stacked and covered in each cell.
class BoardAccessible : public QAccessibleWidget
{
public:
    explicit BoardAccessible(Board *board)
        : QAccessibleWidget(board, QAccessible::Grouping)
    {
        // Made once and kept: a cell never appears or disappears.
        for (int index = 0; index < Board::cellCount; ++index)
            m_cells[index] = QAccessible::registerAccessibleInterface(new CellAccessible(board, index));
    }

    ~BoardAccessible() override
    {
        for (QAccessible::Id id : m_cells)
            QAccessible::deleteAccessibleInterface(id);
    }

    Board *board() const { return static_cast<Board *>(widget()); }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name)
            return Board::tr("Pelilauta");
        return QAccessibleWidget::text(t);
    }

    int childCount() const override { return Board::cellCount; }
    QAccessibleInterface *child(int index) const override
    {
        return index >= 0 && index < Board::cellCount ? QAccessible::accessibleInterface(m_cells[index]) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        for (int index = 0; index < Board::cellCount; ++index)
            if (QAccessible::accessibleInterface(m_cells[index]) == child)
                return index;
        return -1;
    }
    QAccessibleInterface *focusChild() const override
    {
        return board()->hasFocus() ? child(Board::indexOf(board()->focusedCell())) : nullptr;
    }
    QAccessibleInterface *childAt(int x, int y) const override
    {
        for (int index = 0; index < Board::cellCount; ++index)
            if (child(index)->rect().contains(x, y))
                return child(index);
        return nullptr;
    }

private:
    std::array<QAccessible::Id, Board::cellCount> m_cells{};
};

QAccessibleInterface *boardAccessibleFactory(const QString &className, QObject *object)
{
    if (className == QLatin1String("Board") && object && object->isWidgetType())
        return new BoardAccessible(static_cast<Board *>(object));
    return nullptr;
}
}  // namespace

void installBoardAccessibility()
{
    static const bool installed = (QAccessible::installFactory(boardAccessibleFactory), true);
    Q_UNUSED(installed);
}
