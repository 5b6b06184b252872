// Command-line conventions shared by the commands.
#include "programs/support/command_line.h"

#include <cstdio>

#include "common/output.h"
#include "common/version.h"

namespace redtrace {

void print_diagnostic(std::string_view program, std::string_view message)
{
    std::fprintf(stderr, "%.*s: %.*s\n", static_cast<int>(program.size()), program.data(),
                 static_cast<int>(message.size()), message.data());
}

int usage_error(std::string_view program, std::string_view message, std::string_view usage)
{
    print_diagnostic(program, message);
    std::fwrite(usage.data(), 1, usage.size(), stderr);
    return 2;
}

int print_help(const char* program, std::string_view usage)
{
    std::fwrite(usage.data(), 1, usage.size(), stdout);
    return finish_standard_output(program) ? 0 : 1;
}

int print_version(const char* program)
{
    std::printf("%s %s\n", program, REDTRACE_VERSION);
    return finish_standard_output(program) ? 0 : 1;
}

}  // namespace redtrace
