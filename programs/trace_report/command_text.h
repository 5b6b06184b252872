// What trace-report's man page says: the command takes trace files and no options.
#pragma once

#include "programs/support/option_table.h"

namespace redtrace {

extern const command_text TRACE_REPORT_TEXT;

}  // namespace redtrace
