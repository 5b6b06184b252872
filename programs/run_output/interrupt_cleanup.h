// Ends a command on SIGINT, SIGTERM or SIGHUP without leaving the temporary files of its output set.
#pragma once

#include <signal.h>

#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "common/status.h"
#include "programs/run_output/output_set.h"

namespace redtrace {

// While armed, the three signals are blocked on every thread of the process (worker threads
// inherit the mask of the thread that starts them, so arm before anything else starts one)
// and one waiting thread takes them with sigwait. There is no signal handler: the waiting
// thread is an ordinary thread and may lock, remove files and exit. A signal the process was
// started ignoring stays ignored.
struct interrupt_cleanup {
    output_set* set = nullptr;
    std::string program;    // names the command in the message
    std::string untouched;  // what the message says of the outputs
    sigset_t signals{};
    sigset_t previous_mask{};
    std::thread waiter;
    std::mutex lock;
    bool stopping = false;

    interrupt_cleanup() = default;
    interrupt_cleanup(const interrupt_cleanup&) = delete;
    interrupt_cleanup& operator=(const interrupt_cleanup&) = delete;
    ~interrupt_cleanup();  // disarms
};

// Arms the cleanup for `set`: on the first signal its temporary files are removed (waiting for
// a file operation under way to finish), "PROGRAM: interrupted (SIGINT); UNTOUCHED" is printed
// on standard error (the signal's name, UNTOUCHED as given, "DIR is as it was", or "nothing was
// written" when it is empty) and the process exits with 128 + the signal's number; a second
// signal meanwhile ends the process at once, by the signal's default action.
status interrupt_cleanup_arm(interrupt_cleanup& cleanup, output_set& set, std::string program, std::string untouched);

// "NAME is as it was", "NAME and NAME are as they were", "NAME, NAME and NAME are as they
// were" for the outputs a command names, or "" (nothing was written) for none.
std::string untouched_outputs(const std::vector<std::string>& names);

// Stops the waiting thread and unblocks the signals again. Does nothing when not armed.
void interrupt_cleanup_disarm(interrupt_cleanup& cleanup);

}  // namespace redtrace
