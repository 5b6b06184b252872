// A large output buffer for the page: text, escaped text and decimal numbers to standard output.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace redtrace {

// Appends to a process-wide buffer that goes to standard output with fwrite when full and on
// page_flush. A failed write shows in ferror(stdout), as for any stdio output.
void page_put(std::string_view text);
void page_put_decimal(std::uint64_t value);
// Writes `text` with & < > " ' replaced by their HTML character references, other bytes as
// they are (html_put_escaped_bytes).
void page_put_escaped(std::string_view text);
void page_flush();

// Room for `size` bytes (at most 256) at the returned pointer; page_commit takes back the
// pointer past what was written there. Lets a hot loop format a whole cell without a call per
// piece.
char* page_reserve(std::size_t size);
void page_commit(char* end);
// Writes the decimal digits of `value` at `out` (at most 20) and returns the end.
char* format_decimal(char* out, std::uint64_t value);

}  // namespace redtrace
