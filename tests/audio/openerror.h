// The sentence a cue's open fails with, for the tests of what the player is told.
#pragma once

#include "audio/mediaplayer.h"
#include "platform/error.h"

#include <QString>

// Empty if the cue opens.
inline QString openError(MediaPlayer &player)
{
    try {
        player.open();
    } catch (const PlatformError &error) {
        return QString::fromUtf8(error.what());
    }
    return {};
}
