// Fatal errors of the library layers: one message on standard error, then the end of the process.
#pragma once

namespace redtrace {

// Prints the printf-style message on standard error as it stands (no prefix, no newline added)
// and ends the process with exit status 1 through the fatal handler.
[[noreturn]] void fatal_error(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Ends the process with `status` through the fatal handler.
[[noreturn]] void fatal_exit(int status);

// The handler gets the exit status and must not return (it may throw or jump). The default,
// a null handler, flushes nothing and calls std::exit. Tests and fuzzers install their own
// so that a fatal error becomes a return to them instead of the end of the process.
using fatal_handler = void (*)(int status);
fatal_handler set_fatal_handler(fatal_handler handler);

}  // namespace redtrace
