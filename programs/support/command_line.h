// Command-line conventions shared by the commands: options, numbers, diagnostics, usage errors.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace redtrace {

// One option a command accepts: "--name" (and "-c" when short_name is not 0). An option that
// takes a value reads it as "--name=VALUE", "--name VALUE" or "-c VALUE".
struct option_spec {
    std::string_view name;  // with its leading "--"
    char short_name;        // 0 for none
    bool takes_value;
};

struct parsed_option {
    std::string_view name;  // the option's long name, whichever spelling was used
    const char* value;      // null for an option without a value
};

struct command_line {
    std::vector<parsed_option> options;  // in the order given
    std::vector<const char*> operands;   // everything else, in order; "-" is an operand
    std::string error;                   // non-empty when the line could not be parsed
};

// Parses argv[1 ..]. "--" ends the options: every later word is an operand. Unknown options, a
// missing value and a value given to an option that takes none set `error` to a one-line reason.
command_line parse_command_line(int argc, char** argv, std::span<const option_spec> specs);

// The whole of `text` as a decimal integer within [low, high]; false for anything else.
bool parse_integer(const char* text, std::int64_t low, std::int64_t high, std::int64_t* value);

// Prints "<program>: <message>\n" on standard error. Every diagnostic of a command goes here.
void print_diagnostic(std::string_view program, std::string_view message);

// Prints "<program>: <message>\n" and then the usage on standard error; returns exit status 2.
int usage_error(std::string_view program, std::string_view message, std::string_view usage);

// Prints the usage on standard output (checked), as --help does; returns the exit status.
int print_help(const char* program, std::string_view usage);

// Prints "<program> <version>\n" on standard output (checked); returns the exit status.
int print_version(const char* program);

}  // namespace redtrace
