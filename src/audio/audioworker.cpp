// The audio output's own work, off the GUI thread, in order, and its clock.
#include "audio/audioworker.h"

#include <system_error>
#include <utility>

// The thread waits on a condition, with no timeout: a worker with nothing to do costs
// no wake-ups. A process that cannot start this one thread does not get as far as a
// window either (Qt's own platform thread comes first), so a failure to start it is
// thrown at once rather than carried as a state.
AudioWorker::AudioWorker(Runs runs)
    : m_runs(runs)
{
    if (m_runs == Runs::OnItsThread)
        m_thread = std::thread([this] { run(); });
}

AudioWorker::~AudioWorker()
{
    if (!m_thread.joinable())
        return;
    {
        std::lock_guard lock(m_mutex);
        m_ending = true;
        m_held = false;
    }
    m_changed.notify_one();
    m_thread.join();
}

void AudioWorker::drain()
{
    if (!m_thread.joinable())
        return;
    std::unique_lock lock(m_mutex);
    m_draining = true;
    m_changed.notify_one();
    m_drained.wait(lock, [this] { return m_queue.empty() && !m_busy; });
    m_draining = false;
}

void AudioWorker::post(Task task)
{
    std::lock_guard lock(m_mutex);
    if (m_runs == Runs::WhenStepped) {
        tasks.push_back(std::move(task));
        return;
    }
    m_queue.push_back(std::move(task));
    m_changed.notify_one();
}

void AudioWorker::postApart(Task task)
{
    if (m_runs == Runs::WhenStepped) {
        post(std::move(task));
        return;
    }
    post([task = std::move(task)]() mutable {
        try {
            std::thread(std::move(task)).detach();
        } catch (const std::system_error &) {
            task();
        }
    });
}

void AudioWorker::hold()
{
    std::lock_guard lock(m_mutex);
    m_held = true;
}

void AudioWorker::release()
{
    {
        std::lock_guard lock(m_mutex);
        m_held = false;
    }
    m_changed.notify_one();
}

bool AudioWorker::held() const
{
    std::lock_guard lock(m_mutex);
    return m_held;
}

AudioWorker::Clock::time_point AudioWorker::now() const
{
    return m_runs == Runs::WhenStepped ? clock : Clock::now();
}

bool AudioWorker::runTask()
{
    Task task;
    {
        std::lock_guard lock(m_mutex);
        if (m_held || tasks.empty())
            return false;
        task = std::move(tasks.front());
        tasks.pop_front();
    }
    task();
    return true;
}

void AudioWorker::runTasks()
{
    while (runTask()) {}
}

void AudioWorker::run()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_changed.wait(lock, [this] { return m_ending || ((!m_held || m_draining) && !m_queue.empty()); });
        if (m_queue.empty())
            return;
        Task task = std::move(m_queue.front());
        m_queue.pop_front();
        m_busy = true;
        lock.unlock();
        task();
        task = nullptr;  // what it holds goes before the next wait
        lock.lock();
        m_busy = false;
        if (m_queue.empty())
            m_drained.notify_all();
    }
}
