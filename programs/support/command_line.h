// Command-line conventions shared by the commands: diagnostics, usage errors, help and version.
#pragma once

#include <string>
#include <string_view>

namespace redtrace {

// Every piece of text a command prints on the terminal as a message goes through here, made
// printable (common/terminal_text.h): a file name or a record's text from outside cannot send
// escape sequences, reorder the line or break it.

// Prints "<program>: <message>\n" on standard error. Every diagnostic of a command goes here.
void print_diagnostic(std::string_view program, std::string_view message);

// Prints `lines` ("FILE:LINE: what" lines made elsewhere, several joined by '\n') and a line
// break on standard error, each line made printable.
void print_message_lines(std::string_view lines);

// Prints "<program>: <message>\n" and then the usage on standard error; returns exit status 2.
int usage_error(std::string_view program, std::string_view message, std::string_view usage);

// Prints the usage on standard output (checked), as --help does; returns the exit status.
int print_help(const char* program, std::string_view usage);

// Prints "<program> <version>\n" on standard output (checked); returns the exit status.
int print_version(const char* program);

}  // namespace redtrace
