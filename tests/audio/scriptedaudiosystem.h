// An audio system whose every move is a step the test takes: tasks wait in a queue
// until run, devices call back only when pumped, and the clock stands until moved.
#pragma once

#include "audio/audiosystem.h"

#include <deque>
#include <map>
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
    };

    // The script.
    bool singleOutput = true;  // refuse an open while another device is not closed yet
    bool pausable = false;     // devices pause, as a sound server's streams do
    int failingOpens = 0;      // so many of the next opens fail outright
    bool postRefused = false;
    // Runs inside the next open, after it has decided its answer and before it gives it.
    std::function<void()> beforeOpenAnswers;
    // Runs inside the next pause, before the device stops: what another thread does
    // between the output's deciding to pause and the pause.
    std::function<void()> beforePause;
    // Runs inside the next lost(), which a fill asks after mixing: what another thread
    // does between a device's mix and what it decides from it.
    std::function<void()> beforeLostAnswers;
    std::chrono::steady_clock::time_point clock{};

    // What happened.
    int opens = 0;   // asked for
    int opened = 0;  // given
    int closes = 0;
    int pauses = 0;
    std::map<DeviceId, Device> devices;  // opened and not closed
    std::deque<std::function<void()>> tasks;

    DeviceId open(Source &source) override
    {
        ++opens;
        DeviceId id = 0;
        if (failingOpens > 0)
            --failingOpens;
        else if (!singleOutput || devices.empty()) {
            devices.emplace(id = m_nextId++, Device{&source});
            ++opened;
        }
        if (beforeOpenAnswers)
            std::exchange(beforeOpenAnswers, {})();
        return id;
    }
    bool canPause(DeviceId) override { return pausable; }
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
    bool post(std::function<void()> task) override
    {
        if (postRefused)
            return false;
        tasks.push_back(std::move(task));
        return true;
    }
    std::chrono::steady_clock::time_point now() override { return clock; }

    // The device's server goes away and says so: it calls back no more.
    void loseDevice(DeviceId id)
    {
        Device &device = devices.at(id);
        device.lost = true;
        device.resumed = false;
        device.source->lost();
    }

    // Runs the oldest task; false if there was none.
    bool runTask()
    {
        if (tasks.empty())
            return false;
        const std::function<void()> task = std::move(tasks.front());
        tasks.pop_front();
        task();
        return true;
    }
    void runTasks()
    {
        while (runTask()) {}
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
        devices.at(id).source->fill(out.data(), frames);
        return out;
    }

private:
    DeviceId m_nextId = 1;
};
