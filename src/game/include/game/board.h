// The board: the panel the blocks lie on, which can also be played from the
// keyboard. The arrow keys move a focus over the nine cells, Space or Return
// chooses the focused one and S asks for the counters; assistive technology sees
// the nine cells, each named by the block on top of it and its place, and never the
// blocks themselves.
#pragma once

#include "platform/panel.h"
#include "rules/game.h"

#include <QPoint>

#include <array>

class Board : public Panel
{
    Q_OBJECT

public:
    static constexpr int cellCount = Game::boardSide * Game::boardSide;
    // The cells lie cellPitch apart, the first boardMargin in from the board's
    // corner; a block is a square of blockSize in its cell's corner.
    static constexpr int cellPitch = 64;
    static constexpr int boardMargin = 8;
    static constexpr int blockSize = 60;
    static constexpr QPoint cellCorner(Game::Cell cell)
    {
        return {boardMargin + cellPitch * cell.column, boardMargin + cellPitch * cell.row};
    }
    static constexpr Game::Cell cellAt(int index) { return {index % Game::boardSide, index / Game::boardSide}; }
    static constexpr int indexOf(Game::Cell cell) { return cell.row * Game::boardSide + cell.column; }

    // The cells' names follow game, which outlives the board.
    explicit Board(const Game &game, QWidget *parent = nullptr);

    Game::Cell focusedCell() const { return m_focus; }
    // The focus ring shows while the board has the focus, once a key has moved or
    // brought it: a player with the mouse never sees it.
    bool showsFocus() const;

    // "7, rivi 1 sarake 2", or empty and the same place, in the player's language:
    // the value first, and nothing a screen reader would read out as punctuation.
    QString cellName(Game::Cell cell) const;
    // "7", or "tyhjä" for an empty cell.
    QString valueName(Game::Cell cell) const;

    // What a press of Space does: the cell is chosen if the board is shown.
    void choose(Game::Cell cell);

    // The blocks changed: assistive technology hears of each cell whose top did.
    void blocksChanged();

signals:
    void cellChosen(Game::Cell cell);
    void edgeReached();    // an arrow pressed toward the edge the focus stands at
    void countersAsked();  // the S key

protected:
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void moveFocus(int columns, int rows);
    void tellFocus();
    void tellNames();

    const Game &m_game;
    Game::Cell m_focus;
    bool m_keyboardUsed = false;
    bool m_namesPending = false;
    std::array<int, cellCount> m_namedTop;  // the value each cell was last named by, 0 for empty
};
