// The four sound cues of the game, each a wave file in the working directory
// played through its own media player.
#pragma once

#include "rules/cues.h"

class AudioOutput;
class MediaPlayer;
class QObject;

class SoundCues : public Cues
{
public:
    // The players play through output and belong to owner; both outlive this.
    SoundCues(AudioOutput &output, QObject *owner);

    // Opens the files by bare name, in a fixed order; a file that fails throws
    // and leaves the players after it closed.
    void open();

    void playStart() override;
    void playClick() override;
    void stopClick() override;
    void playHit() override;
    void playOvershoot() override;

    MediaPlayer *overshootCue() const { return m_overshoot; }
    MediaPlayer *hitCue() const { return m_hit; }
    MediaPlayer *startCue() const { return m_start; }
    MediaPlayer *clickCue() const { return m_click; }

private:
    MediaPlayer *m_overshoot;
    MediaPlayer *m_hit;
    MediaPlayer *m_start;
    MediaPlayer *m_click;
};
