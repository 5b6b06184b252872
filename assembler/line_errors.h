// The errors found in a source, each with its line: in the order found, repeats dropped, bounded.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace redtrace {

struct line_errors {
    std::vector<std::pair<int, std::string>> entries;  // line, message
    bool too_many = false;                             // an error beyond MAX_REPORTED_ERRORS was found: read no further
};

// Keeps the first MAX_REPORTED_ERRORS distinct errors; one more sets `too_many`. The same error
// again (the same fault in another FOR copy) is dropped.
void add_error(line_errors& errors, int line, std::string message);

}  // namespace redtrace
