// What a command prints as a message on standard error.
#include "programs/support/command_line.h"

#include <cstdio>

#include "common/terminal_text.h"

namespace redtrace {

// Builds each message as one string, escaped by the helper that suits its source, and hands it to
// stderr in a single fwrite.
void print_diagnostic(std::string_view program, std::string_view message)
{
    // The line feed is added after the escaping, so it stays a real line break; program is written
    // as given.
    const std::string line = std::string(program) + ": " + printable(message) + "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
}

void print_message_lines(std::string_view lines)
{
    const std::string text = printable_lines(lines) + "\n";
    std::fwrite(text.data(), 1, text.size(), stderr);
}

void print_fixed_message(std::string_view message)
{
    const std::string text = without_terminal_controls(message) + "\n";
    std::fwrite(text.data(), 1, text.size(), stderr);
}

}  // namespace redtrace
