// The audio system over the desktop's sound server, spoken to in the PulseAudio
// protocol, which PipeWire's pipewire-pulse serves too. libpulse is loaded by the first
// open; each device is a playback stream on a connection of its own.
#pragma once

#include "audio/audiosystem.h"

#include <atomic>
#include <map>
#include <memory>

struct pa_threaded_mainloop;

class PulseAudioSystem final : public AudioSystem
{
public:
    PulseAudioSystem();
    // Never destroyed while a device is open: its thread calls back into the sources.
    ~PulseAudioSystem() override;

    // Fails at once where no server answers: none is started for it.
    DeviceId open(Source &source) override;
    // Where a server took the connection, whether or not it could play (no sink, say)
    // or answered in time.
    bool presentAtLastOpen() override { return m_presentAtLastOpen; }
    // A corked stream costs the process no wake-ups. The server reports a stream it
    // ends, and the connection's loss.
    Traits traits(DeviceId) override { return {.pauses = true, .reportsLoss = true, .bringsForward = true}; }
    void resume(DeviceId device) override;
    void pause(DeviceId device) override;
    void bringForward(DeviceId device) override;
    void withdraw(DeviceId device) override;
    // Does not wait for the server.
    void close(DeviceId device) override;
    bool lost(DeviceId device) override;

    struct Stream;

private:
    Stream *find(DeviceId device) const;

    pa_threaded_mainloop *m_mainloop = nullptr;  // made by the first open, then runs for good
    // What follows is touched only under the mainloop's lock.
    std::map<DeviceId, std::unique_ptr<Stream>> m_streams;
    DeviceId m_nextId = 1;
    std::atomic<bool> m_presentAtLastOpen{false};
};
