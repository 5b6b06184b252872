// Error codes of the statement parser and the warrior loader, carried in their statuses.
#pragma once

namespace redtrace {

// The status message is the loader's message for a person, without its trailing newline:
// the fatal wrappers print it followed by a newline and end the process with exit status 1.
enum load_error : int {
    LOAD_SYNTAX = 1,       // "token '<token>' not <expected>"
    LOAD_TOO_MANY = 2,     // "too many instructions in warrior <number>"
    LOAD_NO_START = 3,     // "starting address must be inside warrior body"
    LOAD_CANNOT_OPEN = 4,  // "can't open file <path>"
    LOAD_READ = 5,         // "can't read file <stream name>"
};

}  // namespace redtrace
