// What the game says to a screen reader after each of the player's actions, from
// what the rules told while it ran: the number that changed first, then what the
// player needs next, in as few words as that takes. Composed as the action runs and
// announced once it has ended.
#pragma once

#include "rules/gameview.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

class Announcer;
class Board;
class Game;

class Narration
{
public:
    // Says what the rules tell, through announcer; the cursor is the board's focused
    // cell. All three outlive the narration.
    Narration(Announcer &announcer, const Game &game, const Board &board);

    enum class Kind { Take, NewGame };

    // One action of the player, from its start to its end: what the rules tell
    // meanwhile is announced when it ends, also when a failing cue ends it early.
    // A take that took nothing, from a cell that was empty, says so.
    class Action
    {
    public:
        Action(Narration &narration, Kind kind);
        ~Action();
        Action(const Action &) = delete;
        Action &operator=(const Action &) = delete;

    private:
        Narration &m_narration;
        int m_unwinding;  // exceptions already in flight when the action began
    };

    // What the rules told, in the order they told it.
    void targetChanged(std::int32_t target);
    void sumChanged(std::int32_t sum);
    void blockTaken(int block);
    void levelEnded(const GameView::LevelEnd &end);
    void levelDealt(std::int32_t level, std::int32_t target);
    // menuOpen: the menu with "Uusi" opened as the board went, so that Enter starts again.
    void gameOver(bool menuOpen);

    // Said at once, on the keys' own account.
    void sayCounters();  // all four, as the score panel shows them
    void sayEdge();      // an arrow that cannot go further
    // The game is not on: what starts one.
    void sayHowToStart();

    // The sentences of the last announcement.
    QString lastAnnouncement() const { return m_last; }

private:
    void begin(Kind kind);
    void end(bool completed);
    void say(const QString &sentence);
    QString takeSentence() const;
    QString levelSentences() const;
    QString cursorSentence() const;
    static QString howToStart(bool menuOpen);

    Announcer &m_announcer;
    const Game &m_game;
    const Board &m_board;
    std::int32_t m_target = 0;  // as last told

    bool m_acting = false;
    Kind m_kind = Kind::Take;
    std::optional<int> m_taken;
    std::optional<std::int32_t> m_sumAfterTake;
    std::vector<GameView::LevelEnd> m_levelEnds;
    std::optional<std::pair<std::int32_t, std::int32_t>> m_dealt;  // level and target of the last deal
    bool m_gameOver = false;
    bool m_menuOpen = false;
    bool m_told = false;
    QString m_last;
};

// A number as a screen reader should speak it: a minus sign is read out as the word,
// not as the dash Orca names by its punctuation setting.
QString spokenNumber(std::int64_t value);
