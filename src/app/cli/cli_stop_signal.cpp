#include "app/cli/cli_stop_signal.h"

#include <pthread.h>

#include <ctime>

#include "dump/sql/script_source.h"

namespace dumpvakt::cli {

StopSignal::StopSignal() {
    sigemptyset(&signals_);
    sigaddset(&signals_, SIGINT);
    sigaddset(&signals_, SIGTERM);
    sigaddset(&signals_, SIGHUP);
    pthread_sigmask(SIG_BLOCK, &signals_, &previousMask_);
    waiter_ = std::thread([this] { Wait(); });
}

StopSignal::~StopSignal() {
    done_ = true;
    waiter_.join();
    pthread_sigmask(SIG_SETMASK, &previousMask_, nullptr);
}

void StopSignal::OnStop(std::function<void()> handler) {
    std::lock_guard lock(handlerLock_);
    handler_ = std::move(handler);
    if (received_.load() != 0 && handler_) handler_();
}

void StopSignal::Wait() {
    // Polls so that the object can end without sending itself a signal.
    const timespec tick{0, 100 * 1000 * 1000};
    while (!done_) {
        const int signal = sigtimedwait(&signals_, nullptr, &tick);
        if (signal <= 0) continue;
        if (received_.load() != 0) {
            // Asked twice: the default action (the end of the process) for this one.
            struct sigaction plain {};
            plain.sa_handler = SIG_DFL;
            sigaction(signal, &plain, nullptr);
            pthread_sigmask(SIG_UNBLOCK, &signals_, nullptr);
            raise(signal);
            continue;
        }
        received_ = signal;
        {
            std::lock_guard lock(handlerLock_);
            if (handler_) handler_();
        }
        // A run waiting for a pipe that stays silent ends now, not when the pipe speaks.
        StopWaitingForScriptInput();
    }
}

}  // namespace dumpvakt::cli
