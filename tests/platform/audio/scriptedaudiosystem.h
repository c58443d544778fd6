// An audio system whose every move is a step the test takes: tasks wait in a queue
// until run, devices call back only when pumped, and the clock stands until moved.
#pragma once

#include "platform/audio/audiosystem.h"

#include <deque>
#include <map>
#include <utility>
#include <vector>

class ScriptedAudioSystem final : public AudioSystem
{
public:
    struct Device
    {
        Source *source;
        bool resumed = false;
        bool lost = false;
    };

    // The script.
    bool singleOutput = true;  // refuse an open while another device is not closed yet
    int failingOpens = 0;      // so many of the next opens fail outright
    bool postRefused = false;
    // Runs inside the next open, after it has decided its answer and before it gives it.
    std::function<void()> beforeOpenAnswers;
    std::chrono::steady_clock::time_point clock{};

    // What happened.
    int opens = 0;   // asked for
    int opened = 0;  // given
    int closes = 0;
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
    void resume(DeviceId device) override { devices.at(device).resumed = true; }
    void close(DeviceId device) override
    {
        ++closes;
        devices.erase(device);
    }
    bool lost(DeviceId device) override { return devices.at(device).lost; }
    bool post(std::function<void()> task) override
    {
        if (postRefused)
            return false;
        tasks.push_back(std::move(task));
        return true;
    }
    std::chrono::steady_clock::time_point now() override { return clock; }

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
