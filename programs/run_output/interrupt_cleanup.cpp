// A thread that takes the interrupting signals and discards the output set.
#include "programs/run_output/interrupt_cleanup.h"

#include <pthread.h>
#include <unistd.h>

#include <cstring>
#include <system_error>

namespace redtrace {

namespace {

constexpr int INTERRUPTING_SIGNALS[] = {SIGINT, SIGTERM, SIGHUP};

void wait_for_signal(interrupt_cleanup& cleanup)
{
    for (;;) {
        int signal_number = 0;
        if (sigwait(&cleanup.signals, &signal_number) != 0) {
            continue;
        }
        std::lock_guard guard(cleanup.lock);
        if (cleanup.stopping) {
            return;
        }
        // From here a further signal is delivered to this thread and takes its default action,
        // ending the process even while the cleanup waits for the lock of the files.
        pthread_sigmask(SIG_UNBLOCK, &cleanup.signals, nullptr);
        output_set_discard(*cleanup.set);
        _exit(128 + signal_number);
    }
}

}  // namespace

status interrupt_cleanup_arm(interrupt_cleanup& cleanup, output_set& set)
{
    cleanup.set = &set;
    sigemptyset(&cleanup.signals);
    bool any = false;
    for (int signal_number : INTERRUPTING_SIGNALS) {
        struct sigaction action {};
        if (sigaction(signal_number, nullptr, &action) == 0 && action.sa_handler == SIG_IGN) {
            continue;
        }
        sigaddset(&cleanup.signals, signal_number);
        any = true;
    }
    if (!any) {
        return status_ok();
    }
    int blocked = pthread_sigmask(SIG_BLOCK, &cleanup.signals, &cleanup.previous_mask);
    if (blocked != 0) {
        return status_error(error_code::thread_start, std::string("cannot block signals: ") + std::strerror(blocked));
    }
    try {
        cleanup.waiter = std::thread(wait_for_signal, std::ref(cleanup));
    } catch (const std::system_error& e) {
        pthread_sigmask(SIG_SETMASK, &cleanup.previous_mask, nullptr);
        return status_error(error_code::thread_start, std::string("cannot start a thread: ") + e.what());
    }
    return status_ok();
}

void interrupt_cleanup_disarm(interrupt_cleanup& cleanup)
{
    if (!cleanup.waiter.joinable()) {
        return;
    }
    {
        std::lock_guard guard(cleanup.lock);
        cleanup.stopping = true;
    }
    // Any of the awaited signals, sent to the waiting thread alone, wakes it to see `stopping`.
    for (int signal_number : INTERRUPTING_SIGNALS) {
        if (sigismember(&cleanup.signals, signal_number) == 1) {
            pthread_kill(cleanup.waiter.native_handle(), signal_number);
            break;
        }
    }
    cleanup.waiter.join();
    // A signal that came after the waiting thread stopped now takes its default action.
    pthread_sigmask(SIG_SETMASK, &cleanup.previous_mask, nullptr);
}

interrupt_cleanup::~interrupt_cleanup()
{
    interrupt_cleanup_disarm(*this);
}

}  // namespace redtrace
