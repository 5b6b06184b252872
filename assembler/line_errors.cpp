// The bounded list of errors with their lines.
#include "assembler/line_errors.h"

#include <algorithm>

#include "assembler/assemble.h"

namespace redtrace {

// The search for a repeat comes before the size check, so once the list is full an error it
// already holds is dropped quietly and only a new one sets `too_many`.
void add_error(line_errors& errors, int line, std::string message)
{
    std::pair<int, std::string> entry{line, std::move(message)};
    if (std::find(errors.entries.begin(), errors.entries.end(), entry) != errors.entries.end()) {
        return;
    }
    if (errors.entries.size() >= MAX_REPORTED_ERRORS) {
        errors.too_many = true;
        return;
    }
    errors.entries.push_back(std::move(entry));
}

}  // namespace redtrace
