#include "game/narration.h"

#include "announcer.h"

#include "rules/game.h"

#include <QCoreApplication>

Narration::Narration(Announcer &announcer, const Game &game)
    : m_announcer(announcer)
    , m_game(game)
{
}

Narration::Action::Action(Narration &narration, std::optional<int> blockTaken)
    : m_narration(narration)
{
    m_narration.begin(blockTaken);
}

Narration::Action::~Action()
{
    m_narration.end();
}

void Narration::begin(std::optional<int> blockTaken)
{
    m_acting = true;
    m_score = m_game.score();
    m_target = m_game.target();
    m_newGame = !blockTaken;
    m_blockTaken = blockTaken;
    m_sumAtTake.reset();
    m_levelEnds.clear();
    m_gameOver = false;
    m_countersTold = false;
}

// A take tells the sum first; a level judged after it tells the score, by the
// points it gained or lost; a new game tells every counter.
void Narration::scoreChanged(std::int32_t score)
{
    if (m_acting && !m_newGame)
        m_levelEnds.push_back({.met = score - m_score == Game::hitPoints, .score = score});
    m_score = score;
    m_countersTold = true;
}

void Narration::targetChanged(std::int32_t target)
{
    m_target = target;
    m_countersTold = true;
}

void Narration::sumChanged(std::int32_t sum)
{
    if (m_acting && m_blockTaken && !m_sumAtTake && m_levelEnds.empty()) {
        m_sumAtTake = sum;
        m_targetAtTake = m_target;
    }
    m_countersTold = true;
}

void Narration::gameOver()
{
    m_gameOver = true;
}

void Narration::end()
{
    m_acting = false;
    QStringList sentences;
    if (m_newGame && m_countersTold) {
        sentences << QCoreApplication::translate("Narration", "Uusi peli: pisteet %1, tavoite %2.")
                             .arg(m_score)
                             .arg(m_target);
    } else if (m_sumAtTake) {
        sentences << takeSentence();
        for (std::size_t i = 0; i < m_levelEnds.size(); ++i)
            sentences << levelSentence(m_levelEnds[i], i + 1 == m_levelEnds.size());
    }
    if (m_gameOver)
        sentences << QCoreApplication::translate("Narration", "Peli päättyi, pisteet %1.").arg(m_score);
    if (sentences.isEmpty())
        return;  // nothing changed: a cue failed before the rules told anything
    m_last = sentences.join(QLatin1Char(' '));
    m_announcer.announce(m_last);
}

// While the level goes on, the player also hears what the take uncovered in its
// cell, which is where the keyboard's focus stays.
QString Narration::takeSentence() const
{
    QString sentence = QCoreApplication::translate("Narration", "Otit %1. Summa %2, tavoite %3.")
                               .arg(Game::blockValue(*m_blockTaken))
                               .arg(*m_sumAtTake)
                               .arg(m_targetAtTake);
    if (!m_levelEnds.empty())
        return sentence;
    const int uncovered = m_game.topBlockAt(m_game.cellOf(*m_blockTaken));
    if (uncovered < 0)
        return sentence + QLatin1Char(' ') + QCoreApplication::translate("Narration", "Ruutu on nyt tyhjä.");
    return sentence + QLatin1Char(' ')
           + QCoreApplication::translate("Narration", "Alla %1.").arg(Game::blockValue(uncovered));
}

// The level dealt after the last one judged is the one the player goes on with,
// unless the game is over; only then is its target worth saying.
QString Narration::levelSentence(const LevelEnd &level, bool last) const
{
    const bool goesOn = last && !m_gameOver;
    QString sentence;
    if (level.met && goesOn)
        sentence = QCoreApplication::translate("Narration",
                                               "Tavoite saavutettu, %1 pistettä lisää: pisteet %2, uusi tavoite %3.");
    else if (level.met)
        sentence = QCoreApplication::translate("Narration", "Tavoite saavutettu, %1 pistettä lisää: pisteet %2.");
    else if (goesOn)
        sentence = QCoreApplication::translate("Narration",
                                               "Tavoite ylittyi, %1 pistettä pois: pisteet %2, uusi tavoite %3.");
    else
        sentence = QCoreApplication::translate("Narration", "Tavoite ylittyi, %1 pistettä pois: pisteet %2.");
    sentence = sentence.arg(level.met ? Game::hitPoints : -Game::overshootPoints).arg(level.score);
    return goesOn ? sentence.arg(m_target) : sentence;
}
