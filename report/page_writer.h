// A large output buffer for the page: text, escaped text and decimal numbers to standard output.
#pragma once

#include <cstdint>
#include <string_view>

namespace redtrace {

// Appends to a process-wide buffer that goes to standard output with fwrite when full and on
// page_flush. A failed write shows in ferror(stdout), as for any stdio output.
void page_put(std::string_view text);
void page_put_decimal(std::uint64_t value);
// Writes `text` with & < > " ' replaced by their HTML character references.
void page_put_escaped(std::string_view text);
void page_flush();

}  // namespace redtrace
