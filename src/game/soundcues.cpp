/*
 * Gives the game four sound cues, each with its own player and sound file. Building the set only
 * names the files; open() must run before a cue is played or stopped. Failures are not caught
 * here, so they reach the calling handler.
 */
#include "game/soundcues.h"

#include "audio/mediaplayer.h"

namespace {
MediaPlayer *makePlayer(QObject *owner, const char *name, const char *fileName)
{
    auto *player = new MediaPlayer(owner);
    player->setObjectName(QLatin1String(name));
    player->setFileName(QLatin1String(fileName));
    return player;
}
}  // namespace

SoundCues::SoundCues(QObject *owner)
    : m_overshoot(makePlayer(owner, "MediaPlayer1", "voiei.wav"))
    , m_hit(makePlayer(owner, "MediaPlayer2", "jiihaa.wav"))
    , m_start(makePlayer(owner, "MediaPlayer3", "alku.wav"))
    , m_click(makePlayer(owner, "MediaPlayer4", "vink.wav"))
{
}

void SoundCues::open()
{
    // Order matters on failure: if the hit cue fails to open, the overshoot cue stays open while
    // start and click are never tried.
    for (MediaPlayer *player : {m_overshoot, m_hit, m_start, m_click})
        player->open();
}

void SoundCues::playStart()
{
    m_start->play();
}

void SoundCues::playClick()
{
    m_click->play();
}

// Rewinding stops the cue too. A closed cue fails here as it would on stop.
void SoundCues::stopClick()
{
    m_click->rewind();
}

void SoundCues::playHit()
{
    m_hit->play();
}

void SoundCues::playOvershoot()
{
    m_overshoot->play();
}
