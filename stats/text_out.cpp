// A buffered text output that the stats writers fill.
#include "stats/text_out.h"

#include <charconv>

namespace redtrace {

namespace {

// Runs after the append, so the buffer can exceed the limit by the last piece before it is written
// out.
void flush_if_full(text_out& out)
{
    if (out.file != nullptr && out.buffer.size() >= TEXT_OUT_FLUSH_SIZE) {
        text_flush(out);
    }
}

}  // namespace

void text_put(text_out& out, std::string_view text)
{
    out.buffer.append(text);
    flush_if_full(out);
}

void text_put(text_out& out, char c)
{
    out.buffer.push_back(c);
    flush_if_full(out);
}

void text_put_decimal(text_out& out, std::uint64_t value)
{
    // The largest 64-bit value, 18446744073709551615, has exactly 20 digits, so the conversion
    // always fits and its error code needs no check.
    char digits[20];
    auto result = std::to_chars(digits, digits + sizeof digits, value);
    text_put(out, std::string_view(digits, static_cast<std::size_t>(result.ptr - digits)));
}

void text_put_fixed(text_out& out, double value, int decimals)
{
    char digits[64];
    auto result = std::to_chars(digits, digits + sizeof digits, value, std::chars_format::fixed, decimals);
    // Fixed notation of a huge double can need over 300 digits; when 64 characters are too few, a
    // question mark stands in for the number.
    if (result.ec != std::errc()) {
        text_put(out, "?");
        return;
    }
    text_put(out, std::string_view(digits, static_cast<std::size_t>(result.ptr - digits)));
}

void text_flush(text_out& out)
{
    if (out.file != nullptr && !out.buffer.empty()) {
        std::fwrite(out.buffer.data(), 1, out.buffer.size(), out.file);
        out.buffer.clear();
    }
}

}  // namespace redtrace
