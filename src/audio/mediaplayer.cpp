// A sound cue: one wave file, opened once, played, stopped and rewound by the game.
#include "audio/mediaplayer.h"

#include "wavedecoder.h"

#include "audio/audiooutput.h"
#include "platform/error.h"

// The player's voice in the mixer while it is open, removed from it on close.
struct MediaPlayer::Voice
{
    Voice(Mixer &mixer, Mixer::VoiceId id)
        : mixer(mixer)
        , id(id)
    {
    }
    Voice(const Voice &) = delete;
    Voice &operator=(const Voice &) = delete;
    ~Voice() { mixer.remove(id); }

    Mixer &mixer;
    const Mixer::VoiceId id;
};

MediaPlayer::MediaPlayer(AudioOutput &output, QObject *parent)
    : QObject(parent)
    , m_output(output)
{
}

MediaPlayer::~MediaPlayer()
{
    close();
}

void MediaPlayer::setFileName(const QString &fileName)
{
    m_fileName = fileName;
}

const MediaPlayer::Voice &MediaPlayer::openVoice() const
{
    if (!m_voice)
        throw PlatformError("No MCI device open");
    return *m_voice;
}

void MediaPlayer::open()
{
    // A failed open leaves the player closed, whatever it held before.
    close();
    std::shared_ptr<const Sound> sound = decodeWave(m_fileName);
    Mixer &mixer = m_output.mixer();
    m_voice = std::make_unique<Voice>(mixer, mixer.add(std::move(sound)));
}

void MediaPlayer::play()
{
    m_output.play(openVoice().id);
}

void MediaPlayer::stop()
{
    m_output.stop(openVoice().id);
}

void MediaPlayer::rewind()
{
    m_output.rewind(openVoice().id);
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
    return m_voice && m_voice->mixer.isPlaying(m_voice->id);
}

qint64 MediaPlayer::position() const
{
    return m_voice ? m_voice->mixer.position(m_voice->id) : 0;
}

qint64 MediaPlayer::length() const
{
    return m_voice ? m_voice->mixer.length(m_voice->id) : 0;
}
