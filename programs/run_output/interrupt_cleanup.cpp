// A thread that takes the interrupting signals and discards the output set.
#include "programs/run_output/interrupt_cleanup.h"

#include <pthread.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

#include "common/terminal_text.h"

namespace redtrace {

namespace {

constexpr int INTERRUPTING_SIGNALS[] = {SIGINT, SIGTERM, SIGHUP};

const char* signal_name(int signal_number)
{
    switch (signal_number) {
    case SIGINT: return "SIGINT";
    case SIGTERM: return "SIGTERM";
    case SIGHUP: return "SIGHUP";
    default: return "a signal";
    }
}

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
        // Said only once the files are gone, so that it is true when it is read.
        const std::string message = cleanup.program + ": interrupted (" + signal_name(signal_number) + "); " +
                                    (cleanup.untouched.empty() ? "nothing was written" : cleanup.untouched) + "\n";
        std::size_t written = 0;
        while (written < message.size()) {
            const ssize_t n = ::write(STDERR_FILENO, message.data() + written, message.size() - written);
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n <= 0) {
                break;
            }
            written += static_cast<std::size_t>(n);
        }
        _exit(128 + signal_number);
    }
}

}  // namespace

std::string untouched_outputs(const std::vector<std::string>& names)
{
    std::string text;
    for (std::size_t k = 0; k < names.size(); ++k) {
        text += k == 0 ? "" : k + 1 == names.size() ? " and " : ", ";
        text += printable(names[k]);
    }
    if (names.empty()) {
        return text;
    }
    return text + (names.size() == 1 ? " is as it was" : " are as they were");
}

status interrupt_cleanup_arm(interrupt_cleanup& cleanup, output_set& set, std::string program, std::string untouched)
{
    cleanup.set = &set;
    cleanup.program = std::move(program);
    cleanup.untouched = std::move(untouched);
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
