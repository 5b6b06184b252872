// The one fatal handler of tests and fuzzers.
#include "tests/support/fatal_throw.h"

#include "common/fatal.h"

namespace redtrace::test {

namespace {
[[noreturn]] void throw_on_fatal(int status)
{
    throw fatal_exit_thrown{status};
}
}  // namespace

fatal_handler install_throwing_fatal_handler()
{
    return set_fatal_handler(throw_on_fatal);
}

}  // namespace redtrace::test
