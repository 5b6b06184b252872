// The result of a library call that can fail: a code and a message for a person.
#pragma once

#include <string>
#include <utility>

namespace redtrace {

// Libraries return a status instead of printing or ending the process; programs decide what
// to print and which exit status to use. `code` 0 is success; any other value is a code of the
// layer that failed (documented beside the function), and `message` then says what went wrong,
// without a trailing newline and without a program-name prefix.
struct status {
    int code = 0;
    std::string message;

    bool ok() const { return code == 0; }
};

inline status status_ok() { return {}; }

inline status status_error(int code, std::string message)
{
    return status{code, std::move(message)};
}

}  // namespace redtrace
