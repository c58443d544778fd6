// The audio system over SDL, which is loaded by the first open: its default output
// device. SDL's audio is brought up for an open and shut down again once no device is
// open, so that its threads (ALSA's hotplug watch among them) cost nothing while the
// game is quiet.
#pragma once

#include "audio/audiosystem.h"

#include <mutex>
#include <set>

class SdlAudioSystem final : public AudioSystem
{
public:
    enum class Driver {
        Default,  // SDL's own choice, SDL_AUDIODRIVER included
        Alsa,     // the sound card directly, where it has one
    };
    explicit SdlAudioSystem(Driver driver);

    DeviceId open(Source &source) override;
    // A paused SDL device's thread still wakes every buffer: SDL's devices are closed
    // instead. Some drivers stop calling back without a word.
    Traits traits(DeviceId) override { return {}; }
    void resume(DeviceId device) override;
    void pause(DeviceId) override {}
    void bringForward(DeviceId) override {}
    void withdraw(DeviceId) override {}
    void close(DeviceId device) override;
    bool lost(DeviceId device) override;

private:
    static void callback(void *source, unsigned char *stream, int bytes);
    bool bringUp();           // under m_mutex
    void shutDownIfUnused();  // under m_mutex

    const Driver m_driver;
    std::mutex m_mutex;
    bool m_up = false;          // SDL's audio is initialised
    std::set<DeviceId> m_open;  // devices opened and not being closed
    int m_closing = 0;          // devices being closed
};
