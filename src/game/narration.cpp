// The sentences said after each action, composed from the rules' events, the number first.
#include "game/narration.h"

#include "announcer.h"

#include "game/board.h"
#include "rules/game.h"

#include <QCoreApplication>

#include <exception>

namespace {
QString tr(const char *text)
{
    return QCoreApplication::translate("Narration", text);
}

// A level's end, said before the score it left.
const char *howItEnded(GameView::LevelEnd::Outcome outcome)
{
    switch (outcome) {
    case GameView::LevelEnd::Outcome::Met:
        return QT_TRANSLATE_NOOP("Narration", "Osui %1");
    case GameView::LevelEnd::Outcome::Passed:
        return QT_TRANSLATE_NOOP("Narration", "Yli %1");
    case GameView::LevelEnd::Outcome::RanOut:
        break;
    }
    return QT_TRANSLATE_NOOP("Narration", "Tyhjeni %1");  // the blocks ran out
}
}  // namespace

QString spokenNumber(std::int64_t value)
{
    if (value < 0)
        return tr("miinus %1").arg(-value);
    return QString::number(value);
}

Narration::Narration(Announcer &announcer, const Game &game, const Board &board)
    : m_announcer(announcer)
    , m_game(game)
    , m_board(board)
{
}

Narration::Action::Action(Narration &narration, Kind kind)
    : m_narration(narration)
    , m_unwinding(std::uncaught_exceptions())
{
    m_narration.begin(kind);
}

Narration::Action::~Action()
{
    m_narration.end(std::uncaught_exceptions() == m_unwinding);
}

void Narration::begin(Kind kind)
{
    m_acting = true;
    m_kind = kind;
    m_taken.reset();
    m_sumAfterTake.reset();
    m_levelEnds.clear();
    m_dealt.reset();
    m_gameOver = false;
    m_menuOpen = false;
    m_told = false;
}

void Narration::targetChanged(std::int32_t target)
{
    m_target = target;
}

void Narration::sumChanged(std::int32_t sum)
{
    if (m_acting && m_taken && !m_sumAfterTake)
        m_sumAfterTake = sum;
}

void Narration::blockTaken(int block)
{
    if (!m_acting)
        return;
    m_taken = block;
    m_told = true;
}

void Narration::levelEnded(const GameView::LevelEnd &end)
{
    if (!m_acting)
        return;
    m_levelEnds.push_back(end);
    m_told = true;
}

void Narration::levelDealt(std::int32_t level, std::int32_t target)
{
    if (!m_acting)
        return;
    m_dealt = {level, target};
    m_told = true;
}

void Narration::gameOver(bool menuOpen)
{
    if (!m_acting)
        return;
    m_gameOver = true;
    m_menuOpen = menuOpen;
    m_told = true;
}

// A take that ends a level is told as the level's end: the sum it reached is gone
// with the level, and the new score is what the player needs.
void Narration::end(bool completed)
{
    m_acting = false;
    QStringList sentences;
    if (m_kind == Kind::NewGame && m_dealt) {
        sentences << tr("Uusi peli, pisteet %1, tavoite %2, kenttä %3.")
                             .arg(spokenNumber(m_game.score()), spokenNumber(m_dealt->second),
                                  spokenNumber(m_dealt->first))
                  << cursorSentence();
    } else if (!m_levelEnds.empty()) {
        sentences << levelSentences();
    } else if (m_taken && m_sumAfterTake) {
        sentences << takeSentence();
    } else if (m_kind == Kind::Take && !m_told && completed) {
        sentences << tr("Tyhjä.");  // nothing to take there
    }
    if (m_gameOver)
        sentences << tr("Peli päättyi.") << howToStart(m_menuOpen);
    if (sentences.isEmpty())
        return;  // nothing changed: a cue failed before the rules told anything
    say(sentences.join(QLatin1Char(' ')));
}

// The new sum and what is left of the target, then what the take uncovered in its
// cell, where the keyboard's cursor stays.
QString Narration::takeSentence() const
{
    const std::int64_t left = std::int64_t(m_target) - *m_sumAfterTake;
    const QString sum = tr("Summa %1, jäljellä %2.").arg(spokenNumber(*m_sumAfterTake), spokenNumber(left));
    const int uncovered = m_game.topBlockAt(m_game.cellOf(*m_taken));
    if (uncovered < 0)
        return sum + QLatin1Char(' ') + tr("Ruutu tyhjä.");
    return sum + QLatin1Char(' ') + tr("Alla %1.").arg(Game::blockValue(uncovered));
}

// Each level ended, by how and with the score it left; then, unless the game is
// over, the level the player goes on with: its target, its number and what lies
// under the cursor. The target comes before the level's number, which a player
// needs less.
QString Narration::levelSentences() const
{
    QStringList ends;
    for (const GameView::LevelEnd &end : m_levelEnds) {
        ends << tr(howItEnded(end.outcome)).arg(spokenNumber(end.score));
    }
    QString said = ends.join(QStringLiteral(". "));
    if (m_gameOver || !m_dealt)
        return said + QLatin1Char('.');
    return said + QLatin1Char(' ')
           + tr("tavoite %1, kenttä %2.").arg(spokenNumber(m_dealt->second), spokenNumber(m_dealt->first))
           + QLatin1Char(' ') + cursorSentence();
}

QString Narration::cursorSentence() const
{
    return tr("Kohdalla %1.").arg(m_board.valueName(m_board.focusedCell()));
}

void Narration::sayCounters()
{
    const Game::Counters &shown = m_game.counters();
    say(tr("Pisteet %1, kenttä %2, tavoite %3, summa %4.")
                .arg(spokenNumber(shown.score), spokenNumber(shown.level), spokenNumber(shown.target),
                     spokenNumber(shown.sum)));
}

void Narration::sayEdge()
{
    say(tr("Reuna."));
}

void Narration::sayHowToStart()
{
    say(howToStart(false));
}

QString Narration::howToStart(bool menuOpen)
{
    return menuOpen ? tr("Uusi peli Enter.") : tr("Uusi peli F10 ja Enter.");
}

void Narration::say(const QString &sentence)
{
    m_last = sentence;
    m_announcer.announce(sentence);
}
