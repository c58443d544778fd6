// A player's view of the game: a folder of sound files to start in, the errors
// the game reports, an output its cues play through, clicks on the window at pixel
// positions, the labels read back; and GameFixture, the base of every game test
// class, which holds the first three.
#pragma once

#include "audio/audiooutput.h"
#include "audio/mediaplayer.h"
#include "game/mainwindow.h"
#include "platform/image.h"
#include "platform/panel.h"
#include "scriptedaudiosystem.h"
#include "scriptedrandom.h"

#include <QByteArray>
#include <QObject>
#include <QPoint>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

// A working directory holding copies of the game's four sounds for as long as it
// lives; a test may overwrite or remove them.
class SoundFolder
{
public:
    SoundFolder();
    ~SoundFolder();

    void write(const QString &name, const QByteArray &bytes);
    void remove(const QString &name);
    static QByteArray gameSound(const QString &name);

private:
    QTemporaryDir m_dir;
    QString m_previous;
};

// The errors the game reported, collected instead of shown in message boxes.
struct ErrorLog
{
    QStringList texts;
    QStringList captions;
};

// The base of a game test class. Each test function starts in a fresh folder of the
// game's sounds, with the errors the game reports collected instead of shown and an
// audio output over a scripted system, and fails if it ends with an error its class
// does not expect. Nothing sounds unless the test steps the system: a cue that is
// played stays playing where it stands. A class with an init() or cleanup() of its
// own calls these from it, first and last, and destroys its windows before the
// fixture's cleanup.
class GameFixture : public QObject
{
    Q_OBJECT

public:
    enum class Errors { Unexpected, Expected };  // Expected: the tests check the reports
    explicit GameFixture(Errors errors = Errors::Unexpected);

protected slots:
    void init();
    void cleanup();

protected:
    // For the rest of the test, errors show in the game's own message boxes.
    void showErrorBoxes();
    // What the sound threads would do: the tasks the output has posted, then so many
    // buffers of its device (which the tasks have opened and resumed).
    void playBuffers(int buffers);

    // A game past its start-up deal, which has only the one in play, and started anew
    // on the deal given; `random`, if given, is left pointing at its chance.
    std::unique_ptr<MainWindow> startedGame(const std::vector<bool> &inPlay, const Cells &cells,
                                            ScriptedRandom **random = nullptr);

    std::unique_ptr<SoundFolder> m_sounds;  // the working directory
    ErrorLog m_errors;
    std::unique_ptr<ScriptedAudioSystem> m_audioSystem;
    std::unique_ptr<AudioOutput> m_audio;  // over m_audioSystem, its worker stepped

private:
    const Errors m_errorsExpected;
};

// Which blocks are on the board, by index.
std::vector<bool> onBoard(const Game &game);

// A label of the score panel and a sound cue, by the accessor that gives it, for a
// test's table of them.
using ScorePanelLabel = QLabel *(MainWindow::*)() const;
using CueOf = MediaPlayer *(SoundCues::*)() const;

struct Labels
{
    QString score, level, target, sum;
    bool operator==(const Labels &) const = default;
};
Labels labels(const MainWindow &window);
Labels counters(const MainWindow &window);  // the game's counters as the labels should show them

// The centre of a cell of the board, in the board's own coordinates.
QPoint cellCentre(int column, int row);

// Shows the window (once) and clicks the left button at a point of the board,
// delivered to the window so that Qt routes it to whatever lies there.
void clickBoard(MainWindow &window, QPoint onBoard);

// The shown block the player sees in a cell, or null for an empty cell.
Image *topBlockAt(const MainWindow &window, int column, int row);

// The top block of the first cell along the rows that has one, or null.
Image *firstTopBlock(const MainWindow &window);
