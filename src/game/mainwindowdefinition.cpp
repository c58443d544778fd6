// The main window's definition: every control with its place, look and name,
// created in a fixed order. Later children lie above earlier ones.
#include "game/mainwindow.h"

#include "announcer.h"

#include "game/board.h"
#include "game/windowstyle.h"
#include "platform/application.h"
#include "platform/eventwatch.h"
#include "platform/image.h"
#include "platform/panel.h"
#include "platform/windowframe.h"

#include <QEvent>
#include <QLabel>
#include <QLayout>
#include <QMenuBar>

namespace {
// How a label of the score panel is drawn: bold, top-aligned, in one colour.
// A heading shrinks to its text; a number keeps its box to stay centred in it.
struct ScoreLabelLook
{
    Qt::Alignment alignment = Qt::AlignLeft;
    int pixels = 16;
    QColor color = Qt::black;
    bool sizedToText = false;
};

QLabel *makeScoreLabel(QWidget *parent, const char *name, const QString &text, QRect geometry,
                       const ScoreLabelLook &look)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    label->setGeometry(geometry);
    label->setAlignment(look.alignment | Qt::AlignTop);
    label->setFont(windowFont(look.pixels, true));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, look.color);
    label->setPalette(palette);
    // Fitted when first shown: measuring loads the label's font, which the title
    // screen, where the score panel is hidden, does not use.
    if (look.sizedToText) {
        watchUntil(label, [label](QEvent *event) {
            if (event->type() != QEvent::Show)
                return false;
            label->adjustSize();
            return true;
        });
    }
    return label;
}

// A block's object name says its value, with a running number among the blocks of
// that value where there are several: "oneBlock", "threeBlock1", "nineBlock9".
QString blockName(int index)
{
    const int value = Game::blockValue(index);
    int first = index;
    while (first > 0 && Game::blockValue(first - 1) == value)
        --first;
    static const std::array<const char *, 10> words = {"", "one", "", "three", "", "five", "", "seven", "", "nine"};
    const QString name = QLatin1String(words.at(value)) + QStringLiteral("Block");
    return value == 1 ? name : name + QString::number(index - first + 1);
}

Image *makeBlock(Board *board, int index)
{
    const int value = Game::blockValue(index);
    auto *block = new Image(board);
    block->setObjectName(blockName(index));
    block->setPicture(picture(QStringLiteral("block%1").arg(value)));
    block->setGeometry(QRect(Board::cellCorner({0, 0}), QSize(Board::blockSize, Board::blockSize)));
    block->setCursor(Qt::PointingHandCursor);
    block->setAccessibleName(QString::number(value));
    return block;
}
}  // namespace

void MainWindow::createControls()
{
    setObjectName(QStringLiteral("mainWindow"));
    setWindowTitle(QStringLiteral("VORMAT"));
    // A fixed border with only the system menu and the close button.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowCloseButtonHint);
    setFont(windowFont(11, false));
    setWindowIcon(programIcon());

    auto *client = new QWidget(this);
    client->setObjectName(QStringLiteral("client"));
    client->setFixedSize(367, 241);
    setBackground(client, Qt::black);
    setCentralWidget(client);

    m_titlePicture = new Image(client);
    m_titlePicture->setObjectName(QStringLiteral("titlePicture"));
    m_titlePicture->setPicture(picture(QStringLiteral("title")));
    m_titlePicture->setGeometry(-2, -2, 371, 244);
    m_titlePicture->setAccessibleName(QStringLiteral("VORMAT"));

    m_board = new Board(m_game, client);
    m_board->setObjectName(QStringLiteral("board"));
    m_board->setGeometry(18, 18, 209, 205);
    m_board->setBevels(Panel::Bevel::Lowered, Panel::Bevel::None, 2);
    m_board->setColor(QColor(0, 128, 0));
    m_board->hide();

    // Made bottom to top in the game's stacking order, so that the images lie as
    // the blocks do from the start.
    for (int index : m_game.stackingOrder())
        m_blocks[index] = makeBlock(m_board, index);

    m_scorePanel = new Panel(client);
    m_scorePanel->setObjectName(QStringLiteral("scorePanel"));
    m_scorePanel->setGeometry(248, 8, 105, 225);
    m_scorePanel->setBevels(Panel::Bevel::Lowered, Panel::Bevel::Raised, 1);
    m_scorePanel->setColor(QColor(128, 128, 128));
    m_scorePanel->hide();

    // The numbers show the game's counters as they stand before start-up.
    const ScoreLabelLook score{.alignment = Qt::AlignHCenter, .pixels = 24, .color = QColor(128, 0, 0)};
    const ScoreLabelLook heading{.alignment = Qt::AlignLeft, .pixels = 16, .color = Qt::black, .sizedToText = true};
    const ScoreLabelLook number{.alignment = Qt::AlignHCenter, .pixels = 19, .color = Qt::white};
    const QString shown[] = {QString::number(m_game.score()), QString::number(m_game.level()),
                             QString::number(m_game.target()), QString::number(m_game.sum())};
    m_scoreLabel = makeScoreLabel(m_scorePanel, "scoreLabel", shown[0], {8, 8, 89, 33}, score);
    m_levelHeading = makeScoreLabel(m_scorePanel, "levelHeading", QStringLiteral("KENTTÄ"), {16, 72, 68, 20}, heading);
    m_levelLabel = makeScoreLabel(m_scorePanel, "levelLabel", shown[1], {16, 88, 73, 24}, number);
    m_targetHeading
            = makeScoreLabel(m_scorePanel, "targetHeading", QStringLiteral("TAVOITE"), {13, 120, 76, 20}, heading);
    m_targetLabel = makeScoreLabel(m_scorePanel, "targetLabel", shown[2], {15, 138, 74, 25}, number);
    m_sumHeading = makeScoreLabel(m_scorePanel, "sumHeading", QStringLiteral("SUMMA"), {15, 168, 66, 20}, heading);
    m_sumLabel = makeScoreLabel(m_scorePanel, "sumLabel", shown[3], {15, 184, 74, 27}, number);
    // Above everything, and never seen: what the game says to a screen reader.
    m_announcer = new Announcer(client);

    // No accelerator letters and no shortcut keys.
    QMenu *fileMenu = menuBar()->addMenu(QStringLiteral("Tiedosto"));
    fileMenu->setObjectName(QStringLiteral("fileMenu"));
    m_newGameAction = fileMenu->addAction(QStringLiteral("Uusi"));
    m_newGameAction->setObjectName(QStringLiteral("newGameAction"));
    m_quitAction = fileMenu->addAction(QStringLiteral("Lopeta"));
    m_quitAction->setObjectName(QStringLiteral("quitAction"));
    QMenu *helpMenu = menuBar()->addMenu(QStringLiteral("Ohje"));
    helpMenu->setObjectName(QStringLiteral("helpMenu"));
    m_aboutAction = helpMenu->addAction(QStringLiteral("Tietoja"));
    m_aboutAction->setObjectName(QStringLiteral("aboutAction"));
    m_aboutAction->setEnabled(false);  // until the window is told of its about box
    // The bar in the desktop's menu font, as its menus are: the window's own font is
    // for the game's texts.
    menuBar()->setFont(QApplication::font("QMenu"));

    // The client area keeps its size below the menu bar, and the window cannot be resized.
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    adjustSize();
    setFixedFrame(this, Application::title());
    centreOnScreen(this);
}
