// Reads a wave file a piece at a time and decodes it into the mixer's format.
#pragma once

#include "audio/mixer.h"

#include <QString>

#include <memory>
#include <span>

class WaveSource;

// Throws PlatformError with a sentence naming the file and what is wrong with it.
// Needs no audio device: nothing here opens or initialises one. Every bound is judged
// from the header before any sound is read; an accepted file costs its decoded sound
// and a few pieces of the file besides.
std::shared_ptr<const Sound> decodeWave(const QString &fileName);
// The same for a file already in memory, or read from elsewhere; the name is only for
// the error's text.
std::shared_ptr<const Sound> decodeWave(std::span<const unsigned char> bytes, const QString &fileName);
std::shared_ptr<const Sound> decodeWave(WaveSource &source, const QString &fileName);
