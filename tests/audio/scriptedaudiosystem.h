// An audio system whose every move is a step the test takes: devices call back only
// when pumped. Over it, an output whose worker is stepped (AudioWorker::Runs::WhenStepped)
// runs its tasks only when the test does, and its clock stands until the test moves it.
#pragma once

#include "audio/audiosystem.h"

#include <QtGlobal>

#include <functional>
#include <map>
#include <numeric>
#include <stdexcept>
#include <utility>
#include <vector>

class ScriptedAudioSystem final : public AudioSystem
{
public:
    struct Device
    {
        Source *source;
        bool resumed = false;  // calls back when pumped
        bool paused = false;
        bool lost = false;
        bool queuedSound = false;  // its last buffer sounded
        // The last buffer pumped, which stands queued, not yet played, until the next.
        std::vector<std::int16_t> queued{};
    };

    // The script.
    bool singleOutput = true;  // refuse an open while another device is not closed yet
    // Devices pause, report their loss and bring plays forward, as a sound server's
    // streams do.
    bool pausable = false;
    bool reportsLoss = false;
    bool bringsForward = false;
    int failingOpens = 0;  // so many of the next opens fail outright
    bool present = false;  // a failed open found the system there all the same
    // Runs inside the next open, after it has decided its answer and before it gives it.
    std::function<void()> beforeOpenAnswers;
    // Runs inside the next pause, before the device stops: what another thread does
    // between the output's deciding to pause and the pause.
    std::function<void()> beforePause;
    // Runs inside the next lost(), which a fill asks after mixing: what another thread
    // does between a device's mix and what it decides from it.
    std::function<void()> beforeLostAnswers;

    // What happened.
    int opens = 0;   // asked for
    int opened = 0;  // given
    int closes = 0;
    int pauses = 0;
    int bringForwards = 0;               // that wrote a play over queued silence
    int withdrawals = 0;                 // that wrote the queued buffer again
    qint64 heard = 0;                    // the sum of every sample its devices played
    std::map<DeviceId, Device> devices;  // opened and not closed

    DeviceId open(Source &source) override
    {
        ++opens;
        DeviceId id = 0;
        if (failingOpens > 0)
            --failingOpens;
        else if (!singleOutput || devices.empty()) {
            devices.emplace(id = m_nextId++, Device{.source = &source});
            ++opened;
        }
        if (beforeOpenAnswers)
            std::exchange(beforeOpenAnswers, {})();
        return id;
    }
    bool presentAtLastOpen() override { return present; }
    Traits traits(DeviceId) override
    {
        return {.pauses = pausable, .reportsLoss = reportsLoss, .bringsForward = bringsForward};
    }
    void resume(DeviceId device) override
    {
        // A device closed meanwhile is no longer there to resume, and a lost one stays
        // silent.
        if (const auto it = devices.find(device); it != devices.end() && !it->second.lost) {
            it->second.resumed = true;
            it->second.paused = false;
        }
    }
    void pause(DeviceId device) override
    {
        if (!pausable)
            throw std::logic_error("pause on a device that cannot pause");
        ++pauses;
        if (beforePause)
            std::exchange(beforePause, {})();
        Device &paused = devices.at(device);
        paused.resumed = false;
        paused.paused = true;
    }
    // Plays a buffer at once where the device runs and its last buffer was silent: what
    // it queued ahead is then silence, which the play replaces.
    void bringForward(DeviceId device) override
    {
        if (!bringsForward)
            throw std::logic_error("bringing forward on a device that cannot");
        const auto it = devices.find(device);
        if (it == devices.end() || !it->second.resumed || it->second.queuedSound)
            return;
        ++bringForwards;
        pump(device, bufferFrames);
    }
    // Writes the queued buffer again as the source now gives it: what a stopped cue put
    // there is not heard.
    void withdraw(DeviceId device) override
    {
        if (!bringsForward)
            throw std::logic_error("withdrawal on a device that cannot");
        const auto it = devices.find(device);
        if (it == devices.end() || !it->second.resumed || it->second.queued.empty())
            return;
        ++withdrawals;
        std::vector<std::int16_t> &queued = it->second.queued;
        heard -= std::accumulate(queued.begin(), queued.end(), qint64(0));
        it->second.source->again(queued.data(), int(queued.size()));
        heard += std::accumulate(queued.begin(), queued.end(), qint64(0));
    }
    void close(DeviceId device) override
    {
        ++closes;
        devices.erase(device);
    }
    bool lost(DeviceId device) override
    {
        if (beforeLostAnswers)
            std::exchange(beforeLostAnswers, {})();
        return devices.at(device).lost;
    }
    // The device's server goes away and says so: it calls back no more.
    void loseDevice(DeviceId id)
    {
        Device &device = devices.at(id);
        device.lost = true;
        device.resumed = false;
        device.source->lost();
    }

    // The device that has been resumed and is not closed, or 0.
    DeviceId resumed() const
    {
        for (const auto &[id, device] : devices) {
            if (device.resumed)
                return id;
        }
        return 0;
    }

    // One buffer from a resumed device, as its audio thread would ask for it.
    std::vector<std::int16_t> pump(DeviceId id, int frames)
    {
        std::vector<std::int16_t> out(std::size_t(frames), std::int16_t(-1));
        const bool sounded = devices.at(id).source->fill(out.data(), frames);
        // The device may be closed by now: a lost one, from its own fill.
        if (const auto it = devices.find(id); it != devices.end()) {
            it->second.queuedSound = sounded;
            it->second.queued = out;
        }
        heard += std::accumulate(out.begin(), out.end(), qint64(0));
        return out;
    }

private:
    DeviceId m_nextId = 1;
};
