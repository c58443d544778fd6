// What the game says to a screen reader after each of the player's actions: one
// short sentence for each change that matters, composed from what the rules told
// the window while the action ran, and announced once it has ended.
#pragma once

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

class Announcer;
class Game;

class Narration
{
public:
    // Says what game tells, through announcer; both outlive the narration.
    Narration(Announcer &announcer, const Game &game);

    // One action of the player, from its start to its end: what the rules tell
    // meanwhile is announced when it ends, also when a failing cue ends it early.
    class Action
    {
    public:
        Action(Narration &narration, std::optional<int> blockTaken);  // none: a new game
        ~Action();
        Action(const Action &) = delete;
        Action &operator=(const Action &) = delete;

    private:
        Narration &m_narration;
    };

    // What the rules told, in the order they told it.
    void scoreChanged(std::int32_t score);
    void targetChanged(std::int32_t target);
    void sumChanged(std::int32_t sum);
    void gameOver();

    // The sentences of the last action, as announced.
    QString lastAnnouncement() const { return m_last; }

private:
    struct LevelEnd
    {
        bool met = false;
        std::int32_t score = 0;
    };

    void begin(std::optional<int> blockTaken);
    void end();
    QString takeSentence() const;
    QString levelSentence(const LevelEnd &level, bool last) const;

    Announcer &m_announcer;
    const Game &m_game;
    std::int32_t m_score = 0;
    std::int32_t m_target = 0;

    bool m_acting = false;
    bool m_newGame = false;
    std::optional<int> m_blockTaken;
    std::optional<std::int32_t> m_sumAtTake;
    std::int32_t m_targetAtTake = 0;
    std::vector<LevelEnd> m_levelEnds;
    bool m_gameOver = false;
    bool m_countersTold = false;
    QString m_last;
};
