// The one fatal handler of tests and fuzzers: a fatal exit of a library layer becomes an exception.
#pragma once

#include "common/fatal.h"

namespace redtrace::test {

// Thrown in place of ending the process; `status` is the exit status the library asked for.
struct fatal_exit_thrown {
    int status;
};

// Installs the throwing handler for the rest of the process; returns the one it replaced.
fatal_handler install_throwing_fatal_handler();

}  // namespace redtrace::test
