// A sound cue: one wave file, opened once, played, stopped and rewound by the game.
#include "audio/mediaplayer.h"

#include "audio/audiooutput.h"
#include "audio/wavedecoder.h"
#include "platform/error.h"

// The player's voice in the mixer, removed from it when the last owner lets go.
struct MediaPlayer::Voice
{
    explicit Voice(Mixer::VoiceId id)
        : id(id)
    {
    }
    Voice(const Voice &) = delete;
    Voice &operator=(const Voice &) = delete;
    ~Voice() { AudioOutput::instance().mixer().remove(id); }

    const Mixer::VoiceId id;
};

namespace {

Mixer &mixer()
{
    return AudioOutput::instance().mixer();
}

}  // namespace

MediaPlayer::MediaPlayer(QObject *parent)
    : QObject(parent)
{
}

MediaPlayer::~MediaPlayer()
{
    close();
}

QString MediaPlayer::fileName() const
{
    return m_fileName;
}

void MediaPlayer::setFileName(const QString &fileName)
{
    m_fileName = fileName;
}

void MediaPlayer::open()
{
    // A failed open leaves the player closed, whatever it held before.
    close();
    std::shared_ptr<const Sound> sound = decodeWave(m_fileName);
    m_voice = std::make_shared<Voice>(mixer().add(std::move(sound)));
}

void MediaPlayer::play()
{
    if (!m_voice)
        throw PlatformError("No MCI device open");
    // The voice is set playing before the output is started: should the output find it
    // has no device, it then finishes this voice along with the others.
    mixer().play(m_voice->id);
    AudioOutput::instance().start();
}

void MediaPlayer::stop()
{
    if (!m_voice)
        throw PlatformError("No MCI device open");
    mixer().stop(m_voice->id);
}

void MediaPlayer::rewind()
{
    if (!m_voice)
        throw PlatformError("No MCI device open");
    mixer().rewind(m_voice->id);
}

void MediaPlayer::close()
{
    m_voice.reset();
}

bool MediaPlayer::isOpen() const
{
    return m_voice != nullptr;
}

bool MediaPlayer::isPlaying() const
{
    return m_voice && mixer().isPlaying(m_voice->id);
}

qint64 MediaPlayer::position() const
{
    return m_voice ? mixer().position(m_voice->id) : 0;
}

qint64 MediaPlayer::length() const
{
    return m_voice ? mixer().length(m_voice->id) : 0;
}
