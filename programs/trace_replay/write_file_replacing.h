// trace-replay's page file: written whole under a temporary name, then renamed over the path.
#pragma once

#include <string>

#include "common/status.h"

namespace redtrace {

// Writes `text` to `path` through a temporary file beside it renamed at the end: an existing file
// is replaced whole or left as it was. Fails with error_code::output_files.
status write_file_replacing(const std::string& path, const std::string& text);

}  // namespace redtrace
