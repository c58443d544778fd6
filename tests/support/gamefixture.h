// A player's view of the game: a folder of sound files to start in, the errors
// the game reports, clicks on the window at pixel positions, the labels read back.
#pragma once

#include "image.h"
#include "main.h"
#include "mediaplayer.h"
#include "panel.h"

#include <QByteArray>
#include <QPoint>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

class QAction;

// A working directory holding the named sound files (copies of the game's own)
// for as long as it lives.
class SoundFolder
{
public:
    explicit SoundFolder(const QStringList &present = allSounds());
    ~SoundFolder();

    void write(const QString &name, const QByteArray &bytes);
    static QStringList allSounds();
    static QByteArray gameSound(const QString &name);

private:
    QTemporaryDir m_dir;
    QString m_previous;
};

// Collects error reports instead of showing message boxes.
class ErrorLog
{
public:
    ErrorLog();
    ~ErrorLog();

    QStringList texts;
    QStringList captions;
};

struct Labels
{
    QString score, level, target, sum;
    bool operator==(const Labels &) const = default;
};
Labels labels(const TForm1 &form);
Labels counters(const TForm1 &form);  // the counters as the labels should show them

// The centre of a cell of the board, in the board's own coordinates.
QPoint cellCentre(int column, int row);

// Shows the window (once) and clicks the left button at a point of the board,
// delivered to the window so that Qt routes it to whatever lies there.
void clickBoard(TForm1 &form, QPoint onBoard);

// The shown block the player sees in a cell, or null for an empty cell.
class Image *topBlockAt(const TForm1 &form, int column, int row);
