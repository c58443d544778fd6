// Small wave files built byte by byte, so that a test can get any field wrong, and
// the plain cue most tests play.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <QtEndian>

#include <cstring>
#include <initializer_list>

namespace wave {

template<typename T>
QByteArray littleEndian(T value)
{
    QByteArray bytes(sizeof value, '\0');
    qToLittleEndian(value, bytes.data());
    return bytes;
}

inline QByteArray le16(quint16 value)
{
    return littleEndian(value);
}
inline QByteArray le32(quint32 value)
{
    return littleEndian(value);
}

// A chunk with its length taken from the body, or given outright to make it lie.
inline QByteArray chunk(const char *tag, const QByteArray &body, qint64 length = -1)
{
    QByteArray bytes = QByteArray(tag, 4) + le32(length < 0 ? quint32(body.size()) : quint32(length)) + body;
    if (body.size() % 2)
        bytes += '\0';
    return bytes;
}

inline QByteArray riff(const QByteArray &chunks)
{
    return "RIFF" + le32(quint32(chunks.size() + 4)) + "WAVE" + chunks;
}

struct Format
{
    quint16 tag = 1;
    quint16 channels = 1;
    quint32 rate = 48000;
    quint16 blockAlign = 2;
    quint16 bits = 16;
    QByteArray extra;  // after the 16 common bytes: cbSize and what follows
};

inline QByteArray fmt(const Format &f)
{
    const QByteArray body = le16(f.tag) + le16(f.channels) + le32(f.rate) + le32(f.rate * f.blockAlign)
                            + le16(f.blockAlign) + le16(f.bits) + f.extra;
    return chunk("fmt ", body);
}

inline QByteArray file(const Format &f, const QByteArray &data)
{
    return riff(fmt(f) + chunk("data", data));
}

inline Format pcm(quint16 bits, quint16 channels = 1, quint32 rate = 48000)
{
    return Format{1, channels, rate, quint16(channels * bits / 8), bits, {}};
}

// The same frame repeated: one sample value per channel, each `width` bytes little-endian.
inline QByteArray frames(int count, std::initializer_list<qint64> frame, int width)
{
    QByteArray one;
    for (qint64 sample : frame)
        one += le32(quint32(sample)).left(width);
    return one.repeated(count);
}

inline QByteArray floats(int count, float value)
{
    quint32 bits;
    std::memcpy(&bits, &value, sizeof bits);
    return le32(bits).repeated(count);
}

// The plain tone most tests play: mono 16-bit PCM holding one level for so many frames.
inline QByteArray tone(int frameCount, qint16 level = 3000, quint32 rate = 48000)
{
    return file(pcm(16, 1, rate), frames(frameCount, {level}, 2));
}

inline bool write(const QString &path, const QByteArray &bytes)
{
    QFile out(path);
    return out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size();
}

// A cue file of that tone at 48000 Hz in `dir`, written unless one of that name is
// there already: its path, or an empty string if it could not be written.
inline QString cue(const QTemporaryDir &dir, const QString &name, int frameCount)
{
    const QString path = dir.filePath(name);
    return dir.isValid() && (QFile::exists(path) || write(path, tone(frameCount))) ? path : QString();
}

}  // namespace wave
