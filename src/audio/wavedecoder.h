// Reads a whole wave file and decodes it into the mixer's format.
#pragma once

#include "audio/mixer.h"

#include <QString>

#include <memory>
#include <span>

// Throws PlatformError with a sentence naming the file and what is wrong with it.
// Needs no audio device: nothing here opens or initialises one.
std::shared_ptr<const Sound> decodeWave(const QString &fileName);
// The same for a file already in memory; the name is only for the error's text.
std::shared_ptr<const Sound> decodeWave(std::span<const unsigned char> bytes, const QString &fileName);
