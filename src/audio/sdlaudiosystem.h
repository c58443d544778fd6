// The audio system over SDL, which is loaded by the first open: its default output
// device, threads of our own and the steady clock. SDL's own driver choice applies,
// SDL_AUDIODRIVER included.
#pragma once

#include "audio/audiosystem.h"

class SdlAudioSystem final : public AudioSystem
{
public:
    DeviceId open(Source &source) override;
    // A paused SDL device's thread still wakes every buffer: SDL's devices are closed
    // instead.
    bool canPause(DeviceId) override { return false; }
    void resume(DeviceId device) override;
    void pause(DeviceId) override {}
    void close(DeviceId device) override;
    bool lost(DeviceId device) override;
    bool post(std::function<void()> task) override;
    std::chrono::steady_clock::time_point now() override;

private:
    static void callback(void *source, unsigned char *stream, int bytes);

    bool m_up = false;  // the audio subsystem is initialised; only open touches it
};
