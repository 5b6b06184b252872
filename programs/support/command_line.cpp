// Command-line conventions shared by the commands.
#include "programs/support/command_line.h"

#include <cstdio>

#include "common/output.h"
#include "common/terminal_text.h"
#include "common/version.h"

namespace redtrace {

void print_diagnostic(std::string_view program, std::string_view message)
{
    const std::string line = std::string(program) + ": " + printable(message) + "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
}

void print_message_lines(std::string_view lines)
{
    const std::string text = printable_lines(lines) + "\n";
    std::fwrite(text.data(), 1, text.size(), stderr);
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
