// The audio system over SDL, which is loaded by the first open: its default output
// device, threads of our own and the steady clock.
#pragma once

#include "platform/audio/audiosystem.h"

class SdlAudioSystem final : public AudioSystem
{
public:
    DeviceId open(Source &source) override;
    void resume(DeviceId device) override;
    void close(DeviceId device) override;
    bool lost(DeviceId device) override;
    bool post(std::function<void()> task) override;
    std::chrono::steady_clock::time_point now() override;

private:
    static void callback(void *source, unsigned char *stream, int bytes);

    bool m_up = false;  // the audio subsystem is initialised; only open touches it
};
