// Turns the library layers' fatal exits into exceptions, so a test can check the message.
#pragma once

#include <functional>
#include <string>

#include "tests/support/fatal_throw.h"

namespace redtrace::test {

// What a call printed and how it ended.
struct trapped_run {
    bool exited;      // a fatal exit happened
    int status;       // its exit status
    std::string out;  // standard output
    std::string err;  // standard error
};

// Runs `body` with standard output and standard error captured and a fatal handler that
// throws instead of ending the process.
trapped_run run_trapped(const std::function<void()>& body);

}  // namespace redtrace::test
