// The audio output's own work, off the GUI thread: its tasks run one at a time, in the
// order they were posted, on one thread that lives as long as the output; and its clock.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

class AudioWorker
{
public:
    using Clock = std::chrono::steady_clock;
    using Task = std::function<void()>;
    enum class Runs {
        OnItsThread,  // the thread is started with the worker, and the clock is the steady clock
        WhenStepped,  // tests: the tasks wait until the test runs them, and the clock stands
                      // until the test moves it
    };

    explicit AudioWorker(Runs runs);
    // Runs the tasks posted so far, then ends the thread.
    ~AudioWorker();
    // Waits until every task posted so far has run, held or not; a task apart has been
    // started. Does nothing WhenStepped.
    void drain();
    AudioWorker(const AudioWorker &) = delete;
    AudioWorker &operator=(const AudioWorker &) = delete;

    // Any thread; never waits for the task.
    void post(Task task);
    // A task that may block for ever (a driver's close) is started in its turn on a
    // thread of its own, so that the queue never waits for it. Where no thread can be had
    // just then, it runs in the queue after all.
    void postApart(Task task);

    // While held, the tasks wait: start-up holds the output's work until the window's
    // first frame is painted, so that bringing up a sound system does not compete with
    // painting it.
    void hold();
    void release();
    bool held() const;

    Clock::time_point now() const;

    // For Runs::WhenStepped. Every task, those apart too, waits here in the order posted,
    // for the test to run or reorder.
    std::deque<Task> tasks;
    Clock::time_point clock{};
    // Runs the oldest task; false if there was none, or the worker is held.
    bool runTask();
    void runTasks();

private:
    void run();

    const Runs m_runs;
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::condition_variable m_drained;
    std::deque<Task> m_queue;
    bool m_held = false;
    bool m_ending = false;
    bool m_draining = false;  // runs the tasks held or not
    bool m_busy = false;      // a task runs
    std::thread m_thread;     // last: it starts once the rest is made
};
