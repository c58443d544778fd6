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
#include "platform/menukeys.h"
#include "platform/panel.h"
#include "platform/screenreader.h"
#include "platform/windowframe.h"
#include "rules/random.h"

#include <QEvent>
#include <QLabel>
#include <QMenuBar>

namespace {
// A counter shows its number; to assistive technology it is named with what it counts.
void showCounter(QLabel *label, const QString &name, std::int32_t value)
{
    label->setText(QString::number(value));
    label->setAccessibleName(name.arg(spokenNumber(value)));
}
}  // namespace

MainWindow::MainWindow(AudioOutput &audio, std::unique_ptr<RandomSource> random)
    : m_random(std::move(random))
    , m_cues(audio, this)
    , m_game(*m_random, m_cues)
{
    createControls();
    nameForScreenReaders();
    m_narration = std::make_unique<Narration>(*m_announcer, m_game, *m_board);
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
    connect(m_board, &Board::edgeReached, this, [this] { m_narration->sayEdge(); });
    connect(m_board, &Board::countersAsked, this, [this] { m_narration->sayCounters(); });
    enableMenuKeys(menuBar());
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

// What a screen reader speaks of the window's Finnish texts follows the player's
// language; what the window shows stays as it is.
void MainWindow::nameForScreenReaders()
{
    const QList<QAction *> menus = menuBar()->actions();
    const char *menuNames[] = {QT_TR_NOOP("Tiedosto"), QT_TR_NOOP("Ohje")};
    for (int i = 0; i < int(menus.size()) && i < 2; ++i) {
        setMenuItemName(menus[i], tr(menuNames[i]));
        menus[i]->menu()->setAccessibleName(tr(menuNames[i]));
    }
    setMenuItemName(m_newGameAction, tr("Uusi"));
    setMenuItemName(m_quitAction, tr("Lopeta"));
    setMenuItemName(m_aboutAction, tr("Tietoja"));
    // The headings, named by their own text in the player's language.
    static const char *const headings[] = {QT_TR_NOOP("KENTTÄ"), QT_TR_NOOP("TAVOITE"), QT_TR_NOOP("SUMMA")};
    for (QLabel *label : m_scorePanel->findChildren<QLabel *>())
        for (const char *heading : headings)
            if (label->text() == QString::fromUtf8(heading))
                label->setAccessibleName(tr(heading));
    renewAccessibleWhenShown(m_board);
    renewAccessibleWhenShown(m_scorePanel);
}

// What the take changed is said once the rules are done with it, or stopped by a
// failing cue, and before the error box that then comes up. The rules decide
// whether the cell had anything to take.
void MainWindow::takeTop(Game::Cell cell)
{
    guarded([&] {
        const Narration::Action action(*m_narration, Narration::Kind::Take);
        m_game.takeTop(cell);
    });
}

// The panels show first: a new game whose start cue fails leaves them shown,
// over the level that was on the board. The board takes the keyboard at once, so
// that the arrows and Space work without a Tab; a screen reader hears its cell
// first and then the new game, which names the cell's value too.
void MainWindow::newGame()
{
    m_board->show();
    m_scorePanel->show();
    m_board->setFocus(Qt::OtherFocusReason);
    const Narration::Action action(*m_narration, Narration::Kind::NewGame);
    m_game.newGame();
}

// Whenever the window comes to the front with no game on, a screen reader hears
// how to start one: the title picture says nothing to it.
void MainWindow::changeEvent(QEvent *event)
{
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && m_narration && isActiveWindow() && m_board->isHidden())
        m_narration->sayHowToStart();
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

void MainWindow::blockTaken(int block, int)
{
    m_narration->blockTaken(block);
}

void MainWindow::levelEnded(const LevelEnd &end)
{
    m_narration->levelEnded(end);
}

void MainWindow::levelDealt(std::int32_t level, std::int32_t target)
{
    m_narration->levelDealt(level, target);
}

// A player on the keyboard goes on from the first menu, open at "Uusi", where the
// focus can act; a mouse player's window only loses the board, as it always did.
void MainWindow::gameOver()
{
    const bool keysInUse = m_board->showsFocus();
    m_board->hide();
    if (keysInUse)
        openFirstMenu(menuBar());
    m_narration->gameOver(keysInUse);
}
