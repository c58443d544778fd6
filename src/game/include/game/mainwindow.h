// The main window: the board, the score panel and the menu over the rules core.
// It shows what the game tells it, says it to a screen reader, and hands the
// player's clicks and keys to the game.
#pragma once

#include "game/board.h"
#include "game/narration.h"
#include "game/soundcues.h"
#include "rules/game.h"
#include "rules/gameview.h"

#include <QMainWindow>
#include <QPointer>

#include <array>
#include <memory>

class AboutBox;
class Announcer;
class AudioOutput;
class Image;
class Panel;
class QAction;
class QLabel;
class RandomSource;

class MainWindow : public QMainWindow, private GameView
{
    Q_OBJECT

public:
    // The window and every control; nothing is opened or played until startUp().
    // The cues play through audio, which outlives the window.
    MainWindow(AudioOutput &audio, std::unique_ptr<RandomSource> random);
    explicit MainWindow(AudioOutput &audio);  // chance from the clock
    ~MainWindow() override;

    // Chance seeded, the sound files opened, the start cue played and a first level
    // dealt behind the title. What fails is reported in a box as it fails, and the
    // rest of start-up is skipped.
    void startUp();

    const Game &game() const { return m_game; }

    // The controls, for tests; each also has an object name that says what it is.
    // The block images by the game's block index.
    const std::array<Image *, Game::blockCount> &blocks() const { return m_blocks; }
    Image *block(int index) const { return m_blocks.at(index); }
    Image *titlePicture() const { return m_titlePicture; }
    Board *board() const { return m_board; }
    Panel *scorePanel() const { return m_scorePanel; }
    QLabel *scoreLabel() const { return m_scoreLabel; }
    QLabel *levelHeading() const { return m_levelHeading; }  // "KENTTÄ"
    QLabel *levelLabel() const { return m_levelLabel; }
    QLabel *targetHeading() const { return m_targetHeading; }  // "TAVOITE"
    QLabel *targetLabel() const { return m_targetLabel; }
    QLabel *sumHeading() const { return m_sumHeading; }  // "SUMMA"
    QLabel *sumLabel() const { return m_sumLabel; }
    QAction *newGameAction() const { return m_newGameAction; }
    QAction *quitAction() const { return m_quitAction; }
    QAction *aboutAction() const { return m_aboutAction; }
    const SoundCues &cues() const { return m_cues; }
    // What a screen reader was last told, in one announcement.
    Announcer *announcer() const { return m_announcer; }

    // The about box "Tietoja" shows, told by whoever builds both windows. Until
    // then, and once the box is destroyed, "Tietoja" is disabled.
    void setAboutBox(AboutBox *box);
    AboutBox *aboutBox() const;

private:
    void createControls();  // the window's definition, in mainwindowdefinition.cpp
    void connectEvents();

    void nameForScreenReaders();
    void takeTop(Game::Cell cell);
    void newGame();
    void showAboutBox();
    void changeEvent(QEvent *event) override;

    void scoreChanged(std::int32_t score) override;
    void levelChanged(std::int32_t level) override;
    void targetChanged(std::int32_t target) override;
    void sumChanged(std::int32_t sum) override;
    void boardChanged() override;
    void blockTaken(int block, int value) override;
    void levelEnded(const LevelEnd &end) override;
    void levelDealt(std::int32_t level, std::int32_t target) override;
    void gameOver() override;

    std::unique_ptr<RandomSource> m_random;
    SoundCues m_cues;
    Game m_game;

    Image *m_titlePicture = nullptr;
    Board *m_board = nullptr;
    std::array<Image *, Game::blockCount> m_blocks{};
    Panel *m_scorePanel = nullptr;
    QLabel *m_scoreLabel = nullptr;
    QLabel *m_levelHeading = nullptr;
    QLabel *m_levelLabel = nullptr;
    QLabel *m_targetHeading = nullptr;
    QLabel *m_targetLabel = nullptr;
    QLabel *m_sumHeading = nullptr;
    QLabel *m_sumLabel = nullptr;
    QAction *m_newGameAction = nullptr;
    QAction *m_quitAction = nullptr;
    QAction *m_aboutAction = nullptr;
    QPointer<AboutBox> m_aboutBox;
    Announcer *m_announcer = nullptr;
    std::unique_ptr<Narration> m_narration;
};
