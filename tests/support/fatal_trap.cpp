// Turns the library layers' fatal exits into exceptions.
#include "tests/support/fatal_trap.h"

#include <cstdio>

#include <gtest/gtest.h>

#include "common/fatal.h"
#include "tests/support/fatal_throw.h"

namespace redtrace::test {

// Swaps in the throwing handler and starts both captures before calling body, so a fatal exit
// lands in the catch with its status, and then puts the previous handler back.
trapped_run run_trapped(const std::function<void()>& body)
{
    trapped_run run{false, 0, {}, {}};
    fatal_handler previous = install_throwing_fatal_handler();
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    try {
        body();
    } catch (const fatal_exit_thrown& thrown) {
        run.exited = true;
        run.status = thrown.status;
    }
    // Moves text still buffered in stdout into the capture before it is read.
    std::fflush(stdout);
    run.out = testing::internal::GetCapturedStdout();
    run.err = testing::internal::GetCapturedStderr();
    set_fatal_handler(previous);
    return run;
}

}  // namespace redtrace::test
