// The main window over the game: start-up, the menu's commands, and the display
// following what the rules tell it. Every handler runs under the error reporter:
// a sound cue that fails abandons the handler at that call, with whatever it
// changed before kept as it is.
#include "game/mainwindow.h"

#include "game/aboutbox.h"
#include "platform/application.h"
#include "platform/image.h"
#include "platform/panel.h"
#include "platform/random.h"

#include <QLabel>

namespace {
void showNumber(QLabel *label, std::int32_t value)
{
    label->setText(QString::number(value));
}
}  // namespace

MainWindow::MainWindow(std::unique_ptr<RandomSource> random)
    : m_random(std::move(random))
    , m_cues(this)
    , m_game(*m_random, m_cues)
{
    createControls();
    m_game.setView(this);
    connectEvents();
    guarded([this] { startUp(); });
}

MainWindow::MainWindow()
    : MainWindow(std::make_unique<Random>())
{
}

MainWindow::~MainWindow() = default;

void MainWindow::connectEvents()
{
    for (int index = 0; index < Game::blockCount; ++index)
        connect(m_blocks[index], &Image::clicked, this, [this, index] { guarded([&] { m_game.takeBlock(index); }); });
    connect(m_newGameAction, &QAction::triggered, this, [this] { guarded([this] { newGame(); }); });
    connect(m_quitAction, &QAction::triggered, this, [this] { guarded([this] { close(); }); });
    connect(m_aboutAction, &QAction::triggered, this, [this] { guarded([this] { showAboutBox(); }); });
}

// Chance is seeded before anything can fail, so that even a game started after a
// failed start-up is new each run.
void MainWindow::startUp()
{
    m_random->randomize();
    m_cues.open();
    m_game.start();
}

// The panels show first: a new game whose start cue fails leaves them shown,
// over the level that was on the board.
void MainWindow::newGame()
{
    m_board->show();
    m_scorePanel->show();
    m_game.newGame();
}

void MainWindow::showAboutBox()
{
    // Not modal: the game goes on beside it. Shown again, it comes to the front.
    if (!m_aboutBox)
        return;  // not from the menu: the item is disabled then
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
    if (box)
        connect(box, &QObject::destroyed, this, [this] { m_aboutAction->setEnabled(false); });
}

AboutBox *MainWindow::aboutBox() const
{
    return m_aboutBox;
}

void MainWindow::scoreChanged(std::int32_t score)
{
    showNumber(m_scoreLabel, score);
}

void MainWindow::levelChanged(std::int32_t level)
{
    showNumber(m_levelLabel, level);
}

void MainWindow::targetChanged(std::int32_t target)
{
    showNumber(m_targetLabel, target);
}

void MainWindow::sumChanged(std::int32_t sum)
{
    showNumber(m_sumLabel, sum);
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
        m_blocks[index]->move(cellCorner(m_game.cellOf(index)));
        m_blocks[index]->setVisible(m_game.isOnBoard(index));
    }
}

void MainWindow::gameOver()
{
    m_board->hide();
}
