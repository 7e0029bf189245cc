// Turns SIGINT, SIGTERM and SIGHUP into a stop request for a long command: while an object lives,
// those signals are blocked in the creating thread (and in every thread it starts afterwards) and
// a thread of its own waits for them; the first one calls the handler given (once), so the command
// can end its work after the statements under way and close its connections in order, instead of
// dying in the middle. A run waiting for a pipe's bytes or writer stops waiting at the first signal
// (dump/script_source.h). A second signal of the same kind after the first ends the process at once.
// The signal mask is put back when the object goes.
#pragma once

#include <signal.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <thread>

namespace dumpvakt::cli {

class StopSignal {
public:
    StopSignal();
    ~StopSignal();
    StopSignal(const StopSignal&) = delete;
    StopSignal& operator=(const StopSignal&) = delete;

    // What to do on the first signal; called on the waiting thread. Set before the work starts;
    // a signal that came before is handed on at once.
    void OnStop(std::function<void()> handler);
    // The signal that asked for a stop, 0 when none came.
    int Received() const { return received_.load(); }

private:
    void Wait();

    sigset_t signals_{};
    sigset_t previousMask_{};
    std::atomic<int> received_{0};
    std::atomic<bool> done_{false};
    std::mutex handlerLock_;
    std::function<void()> handler_;
    std::thread waiter_;
};

}  // namespace dumpvakt::cli
