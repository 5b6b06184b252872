// A buffered text output that the stats writers fill: kept in memory, or streamed to a file.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace redtrace {

constexpr std::size_t TEXT_OUT_FLUSH_SIZE = 1 << 20;  // bytes held before they go to the file

// With `file` null everything stays in `buffer` (what the tests read). With a file, the buffer
// is written to it whenever it holds TEXT_OUT_FLUSH_SIZE bytes and on text_flush; a failed
// write shows in ferror(file), as for any stdio output. The common writers (JSON, CSV, HTML)
// append to `buffer` directly; what they add goes out with the next put or flush.
struct text_out {
    std::string buffer;
    std::FILE* file = nullptr;
};

void text_put(text_out& out, std::string_view text);
void text_put(text_out& out, char c);
void text_put_decimal(text_out& out, std::uint64_t value);
// `value` with `decimals` digits after the point (fixed notation).
void text_put_fixed(text_out& out, double value, int decimals);
// Writes what the buffer holds to the file (when there is one) and empties it.
void text_flush(text_out& out);

}  // namespace redtrace
