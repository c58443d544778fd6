// The audio system over SDL, which is loaded by the first open: its default output
// device, threads of our own and the steady clock.
#pragma once

#include "audiosystem.h"

#include <map>
#include <memory>
#include <mutex>

class SdlAudioSystem final : public AudioSystem
{
public:
    SdlAudioSystem();
    ~SdlAudioSystem() override;

    DeviceId open(Fill fill, void *user) override;
    void resume(DeviceId device) override;
    void close(DeviceId device) override;
    bool lost(DeviceId device) override;
    bool post(std::function<void()> task) override;
    std::chrono::steady_clock::time_point now() override;

private:
    struct Callback;
    static void callback(void *callback, unsigned char *stream, int bytes);

    bool m_up = false;  // the audio subsystem is initialised; only open touches it
    std::mutex m_mutex;
    std::map<DeviceId, std::unique_ptr<Callback>> m_callbacks;  // of the open devices
};
