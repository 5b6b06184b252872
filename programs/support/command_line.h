// What a command prints as a message on standard error.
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

// Prints `message` and a line break on standard error where the message's bytes are fixed (the
// loader's): only what a terminal acts on is escaped.
void print_fixed_message(std::string_view message);

}  // namespace redtrace
