// Standard output and standard error of one call, caught in memory so a fuzz target can check them.
#pragma once

#include <functional>
#include <string>

namespace redtrace::fuzz {

struct captured_output {
    std::string out;  // what went to standard output
    std::string err;  // what went to standard error
};

// Runs `body` with the stdout and stderr streams pointed at memory buffers and restores them
// afterwards, also when body throws. Only stdio output is caught: the sanitizers and libFuzzer
// write to file descriptor 2 and are still seen.
captured_output capture_output(const std::function<void()>& body);

// A fuzz target's own finding: prints `what` and the captured output on the real standard
// error and aborts, so libFuzzer keeps the input as a crash.
[[noreturn]] void fuzz_finding(const char* what, const captured_output& output);

}  // namespace redtrace::fuzz
