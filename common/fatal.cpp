// Fatal errors of the library layers.
#include "common/fatal.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

namespace redtrace {

namespace {
// Ends the process through one replaceable handler, held in a variable shared by the whole
// process; fatal_error prints its message and then goes through fatal_exit.
fatal_handler current_handler = nullptr;
}

fatal_handler set_fatal_handler(fatal_handler handler)
{
    // Returned so that the caller can put the earlier handler back.
    fatal_handler previous = current_handler;
    current_handler = handler;
    return previous;
}

void fatal_exit(int status)
{
    if (current_handler != nullptr) {
        current_handler(status);
    }
    // Also reached when a handler returns, which keeps the noreturn promise.
    std::exit(status);
}

void fatal_error(const char* format, ...)
{
    std::va_list args;
    va_start(args, format);
    std::vfprintf(stderr, format, args);
    va_end(args);
    fatal_exit(1);
}

}  // namespace redtrace
