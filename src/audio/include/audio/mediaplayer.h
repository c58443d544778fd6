// A sound cue: one wave file, opened once, played, stopped and rewound by the game.
#pragma once

#include <QObject>
#include <QString>

#include <memory>

class AudioOutput;

class MediaPlayer : public QObject
{
    Q_OBJECT

public:
    // Plays through output, which must outlive the player.
    explicit MediaPlayer(AudioOutput &output, QObject *parent = nullptr);
    ~MediaPlayer() override;  // closes; a sound still playing stops

    void setFileName(const QString &fileName);

    // Reads and decodes the whole file; leaves the cue at its start.
    // Throws PlatformError with a sentence naming the cause if the file cannot be used.
    void open();
    // Returns at once. A cue standing at its end starts again from the beginning;
    // otherwise it plays on from where it stands.
    void play();
    void stop();    // halts where it stands; what is still on its way to the speaker is not heard
    void rewind();  // back to the start, stopped, as stop()
    void close();   // stops and frees; a closed player can be opened again

    // play, stop and rewind throw PlatformError("No MCI device open") unless open.
    bool isOpen() const;
    bool isPlaying() const;
    qint64 position() const;  // in frames of the mixer's output
    qint64 length() const;

private:
    struct Voice;
    const Voice &openVoice() const;  // throws unless open

    AudioOutput &m_output;
    QString m_fileName;
    std::unique_ptr<Voice> m_voice;  // null while closed
};
