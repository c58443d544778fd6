// The four cues on their media players: which file each opens, and what each rule's cue does.
#include "game/soundcues.h"

#include "audio/mediaplayer.h"

namespace {
MediaPlayer *makePlayer(AudioOutput &output, QObject *owner, const char *name, const char *fileName)
{
    auto *player = new MediaPlayer(output, owner);
    player->setObjectName(QLatin1String(name));
    player->setFileName(QLatin1String(fileName));
    return player;
}
}  // namespace

SoundCues::SoundCues(AudioOutput &output, QObject *owner)
    : m_overshoot(makePlayer(output, owner, "overshootCue", "voiei.wav"))
    , m_hit(makePlayer(output, owner, "hitCue", "jiihaa.wav"))
    , m_start(makePlayer(output, owner, "startCue", "alku.wav"))
    , m_click(makePlayer(output, owner, "clickCue", "vink.wav"))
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
