// Reads a whole wave file and decodes it into the mixer's format.
#pragma once

#include "mixer.h"

#include <QString>

#include <memory>

// Throws PlatformError with a sentence naming the file and what is wrong with it.
// Needs no audio device: nothing here opens or initialises one.
std::shared_ptr<const Sound> decodeWave(const QString &fileName);
