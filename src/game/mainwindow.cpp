// The main window over the game: start-up, the menu's commands, and the display
// following what the rules tell it. Every handler runs under the error reporter:
// a sound cue that fails abandons the handler at that call, with whatever it
// changed before kept as it is.
#include "game/mainwindow.h"

#include "announcer.h"

#include "game/aboutbox.h"
#include "game/board.h"
#include "platform/application.h"
#include "platform/image.h"
#include "platform/panel.h"
#include "platform/windowframe.h"
#include "rules/random.h"

#include <QLabel>

namespace {
// A counter shows its number; to assistive technology it is named with what it counts.
void showCounter(QLabel *label, const QString &name, std::int32_t value)
{
    label->setText(QString::number(value));
    label->setAccessibleName(name.arg(value));
}
}  // namespace

MainWindow::MainWindow(AudioOutput &audio, std::unique_ptr<RandomSource> random)
    : m_random(std::move(random))
    , m_cues(audio, this)
    , m_game(*m_random, m_cues)
{
    createControls();
    m_narration = std::make_unique<Narration>(*m_announcer, m_game);
    // The counters as they stand, read out with what they count: the score has no
    // heading on screen.
    scoreChanged(m_game.score());
    levelChanged(m_game.level());
    targetChanged(m_game.target());
    sumChanged(m_game.sum());
    // The blocks as the rules hold them: none on the board until the first deal, so
    // that a board shown after a failed start-up is empty, to the eye as to a screen
    // reader.
    boardChanged();
    m_game.setView(this);
    connectEvents();
}

MainWindow::MainWindow(AudioOutput &audio)
    : MainWindow(audio, std::make_unique<Random>())
{
}

MainWindow::~MainWindow() = default;

void MainWindow::connectEvents()
{
    // Only a cell's top block shows, so a click takes the top of its cell, as a key
    // on a cell does; an empty cell, like a click on the board's background, does
    // nothing.
    for (int index = 0; index < Game::blockCount; ++index)
        connect(m_blocks[index], &Image::clicked, this, [this, index] { takeTop(m_game.cellOf(index)); });
    connect(m_board, &Board::cellChosen, this, &MainWindow::takeTop);
    connect(m_newGameAction, &QAction::triggered, this, [this] { guarded([this] { newGame(); }); });
    connect(m_quitAction, &QAction::triggered, this, [this] { guarded([this] { close(); }); });
    connect(m_aboutAction, &QAction::triggered, this, [this] { guarded([this] { showAboutBox(); }); });
}

// Chance is seeded before anything can fail, so that even a game started after a
// failed start-up is new each run.
void MainWindow::startUp()
{
    guarded([this] {
        m_random->randomize();
        m_cues.open();
        m_game.start();
    });
}

// What the take changed is said once the rules are done with it, or stopped by a
// failing cue, and before the error box that then comes up.
void MainWindow::takeTop(Game::Cell cell)
{
    const int top = m_game.topBlockAt(cell);
    if (top < 0)
        return;
    guarded([&] {
        const Narration::Action action(*m_narration, top);
        m_game.takeTop(cell);
    });
}

// The panels show first: a new game whose start cue fails leaves them shown,
// over the level that was on the board.
void MainWindow::newGame()
{
    m_board->show();
    m_scorePanel->show();
    const Narration::Action action(*m_narration, std::nullopt);
    m_game.newGame();
}

void MainWindow::showAboutBox()
{
    // Not modal: the game goes on beside it. Shown again, it comes to the front.
    if (!m_aboutBox)
        return;  // not from the menu: the item is disabled then
    // Each time it opens, over the game, wherever the game has been moved.
    if (m_aboutBox->isHidden())
        centreOver(m_aboutBox, this);
    m_aboutBox->show();
    m_aboutBox->raise();
    m_aboutBox->activateWindow();
}

void MainWindow::setAboutBox(AboutBox *box)
{
    if (m_aboutBox)
        disconnect(m_aboutBox, &QObject::destroyed, this, nullptr);
    m_aboutBox = box;
    m_aboutAction->setEnabled(box != nullptr);
    if (box) {
        connect(box, &QObject::destroyed, this, [this] { m_aboutAction->setEnabled(false); });
        // The window's dialog to the window system, kept above it; whoever built the
        // box still deletes it.
        makeDialogOf(box, this);
    }
}

AboutBox *MainWindow::aboutBox() const
{
    return m_aboutBox;
}

void MainWindow::scoreChanged(std::int32_t score)
{
    showCounter(m_scoreLabel, tr("Pisteet %1"), score);
    m_narration->scoreChanged(score);
}

void MainWindow::levelChanged(std::int32_t level)
{
    showCounter(m_levelLabel, tr("Kenttä %1"), level);
}

void MainWindow::targetChanged(std::int32_t target)
{
    showCounter(m_targetLabel, tr("Tavoite %1"), target);
    m_narration->targetChanged(target);
}

void MainWindow::sumChanged(std::int32_t sum)
{
    showCounter(m_sumLabel, tr("Summa %1"), sum);
    m_narration->sumChanged(sum);
}

// The images' stacking order follows the game's, so that a click goes to the
// block the game has on top; then each block goes to its cell, shown or hidden.
void MainWindow::boardChanged()
{
    const auto &order = m_game.stackingOrder();
    for (int place = 0; place < Game::blockCount; ++place) {
        Image *wanted = m_blocks[order[place]];
        auto *there = static_cast<QWidget *>(m_board->children().at(place));
        if (wanted == there)
            continue;
        if (place == 0)
            wanted->lower();  // the only change a game makes: a taken block sent to the bottom
        else
            wanted->stackUnder(there);
    }
    for (int index = 0; index < Game::blockCount; ++index) {
        m_blocks[index]->move(Board::cellCorner(m_game.cellOf(index)));
        m_blocks[index]->setVisible(m_game.isOnBoard(index));
    }
    m_board->blocksChanged();
}

void MainWindow::gameOver()
{
    m_board->hide();
    m_narration->gameOver();
}
