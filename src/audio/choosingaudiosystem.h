// Several sound systems behind one: each device opens on the first of them that gives
// one, asked afresh at every open.
#pragma once

#include "audio/audiosystem.h"

#include <vector>

class ChoosingAudioSystem final : public AudioSystem
{
public:
    // Preferred first. The last runs the tasks and keeps the clock: SDL, last in the
    // game, cleans up after the tasks that called it. The systems must outlive this one.
    explicit ChoosingAudioSystem(std::vector<AudioSystem *> systems);

    // The one the game plays through, never destroyed. On Linux the desktop's sound
    // server, and where none is there, SDL on ALSA (a sound card played directly); SDL
    // elsewhere, and wherever the user has asked SDL for a driver of theirs
    // (SDL_AUDIODRIVER).
    static AudioSystem &forThisMachine();

    // A system that is there but gives no device ends the search: the ones after it
    // would go through the same server, or fight it for the sound card.
    DeviceId open(Source &source) override;
    Traits traits(DeviceId device) override;
    void resume(DeviceId device) override;
    void pause(DeviceId device) override;
    void bringForward(DeviceId device) override;
    void close(DeviceId device) override;
    bool lost(DeviceId device) override;
    bool post(std::function<void()> task) override;
    std::chrono::steady_clock::time_point now() override;

private:
    // A device's id here is its own system's id with that system's index above it.
    static constexpr int indexShift = 28;
    AudioSystem &systemOf(DeviceId device) const { return *m_systems[device >> indexShift]; }
    static DeviceId ownId(DeviceId device) { return device & ((DeviceId(1) << indexShift) - 1); }

    const std::vector<AudioSystem *> m_systems;
};
