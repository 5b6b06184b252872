// A library's failed status as a command's diagnostic and exit status.
#include "programs/support/failure.h"

#include "programs/support/command_line.h"

namespace redtrace {

int report_failure(std::string_view program, const status& s)
{
    if (s.code == error_code::assembly_errors) {
        print_message_lines(s.message);
    } else {
        print_diagnostic(program, s.message);
    }
    return 1;
}

}  // namespace redtrace
