// Wave files that SDL converts, told apart from those the decoder reads itself, so that
// a test of decoding runs twice: as a unit test on the files that need no SDL, which
// must not load it, and as an integration test (built with VORMAT_SDL_SIDE=1) on those
// that SDL converts.
#pragma once

#include "wavecheck.h"

#include "audio/mixer.h"

#include <QByteArray>
#include <QTest>

#ifndef VORMAT_SDL_SIDE
#define VORMAT_SDL_SIDE 0
#endif

inline constexpr bool sdlSide = VORMAT_SDL_SIDE;

// A file the check lets through whose samples are not already PCM or float at the
// mixer's rate: what the decoder hands to SDL.
inline bool convertedBySdl(const QByteArray &bytes)
{
    WaveLayout layout;
    WaveBytes source({reinterpret_cast<const unsigned char *>(bytes.constData()), std::size_t(bytes.size())});
    return checkWave(source, &layout) == WaveFault::None
           && !(layout.rate == Mixer::rate && (layout.tag == pcmTag || layout.tag == floatTag));
}

// A test's row whose first column is a file's bytes, added only where this run takes
// that file; the columns streamed after it go nowhere otherwise.
class SideRow
{
public:
    SideRow(const char *name, const QByteArray &bytes)
        : m_row(convertedBySdl(bytes) == sdlSide ? &(QTest::newRow(name) << bytes) : nullptr)
    {
    }
    template<typename T>
    SideRow &operator<<(const T &value)
    {
        if (m_row)
            *m_row << value;
        return *this;
    }

private:
    QTestData *m_row;
};
