// The result of a library call that can fail: an error code and a message for a person.
#pragma once

#include <string>
#include <utility>

#include "common/error_code.h"

namespace redtrace {

// Libraries return a status instead of printing or ending the process; programs decide what
// to print and which exit status to use. On failure `message` says what went wrong, without a
// trailing newline and without a program-name prefix.
struct status {
    error_code code = error_code::ok;
    std::string message;

    bool ok() const { return code == error_code::ok; }
};

inline status status_ok()
{
    return {};
}

inline status status_error(error_code code, std::string message)
{
    return status{code, std::move(message)};
}

}  // namespace redtrace
