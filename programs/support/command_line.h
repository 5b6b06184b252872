// Command-line conventions shared by the commands: diagnostics, usage errors, help and version.
#pragma once

#include <string_view>

namespace redtrace {

// Prints "<program>: <message>\n" on standard error. Every diagnostic of a command goes here.
void print_diagnostic(std::string_view program, std::string_view message);

// Prints "<program>: <message>\n" and then the usage on standard error; returns exit status 2.
int usage_error(std::string_view program, std::string_view message, std::string_view usage);

// Prints the usage on standard output (checked), as --help does; returns the exit status.
int print_help(const char* program, std::string_view usage);

// Prints "<program> <version>\n" on standard output (checked); returns the exit status.
int print_version(const char* program);

}  // namespace redtrace
