// The page's output buffer.
#include "report/page_writer.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "common/html_text.h"

namespace redtrace {

namespace {

// Collects page output in one static array and passes it to stdout in large fwrite calls. Text is
// copied in by page_put, while page_reserve lends out the free tail and page_commit moves
// page_fill up to the pointer handed back. No other append or flush may come between those two,
// because page_fill does not cover the lent bytes until the commit. The buffer has no lock, so
// callers must not use it from several threads at once.
constexpr std::size_t PAGE_BUFFER_SIZE = 1 << 16;  // bytes collected before one fwrite
constexpr std::size_t DECIMAL_MAX = 20;            // digits of the largest u64

char page_buffer[PAGE_BUFFER_SIZE];
std::size_t page_fill = 0;

}  // namespace

void page_flush()
{
    if (page_fill > 0) {
        std::fwrite(page_buffer, 1, page_fill, stdout);
        page_fill = 0;
    }
}

void page_put(std::string_view text)
{
    while (!text.empty()) {
        // Flushes only when more text is waiting, so a buffer filled exactly to the end stays
        // unwritten until the next append or page_flush.
        if (page_fill == PAGE_BUFFER_SIZE) {
            page_flush();
        }
        std::size_t n = std::min(text.size(), PAGE_BUFFER_SIZE - page_fill);
        std::memcpy(page_buffer + page_fill, text.data(), n);
        page_fill += n;
        text.remove_prefix(n);
    }
}

char* page_reserve(std::size_t size)
{
    if (PAGE_BUFFER_SIZE - page_fill < size) {
        page_flush();
    }
    return page_buffer + page_fill;
}

void page_commit(char* end)
{
    page_fill = static_cast<std::size_t>(end - page_buffer);
}

char* format_decimal(char* out, std::uint64_t value)
{
    if (value < 10) {
        *out = static_cast<char>('0' + value);
        return out + 1;
    }
    // Digits come out lowest first: 305 is stored as 5, 0, 3 and then copied out backwards.
    char digits[DECIMAL_MAX];
    std::size_t n = 0;
    do {
        digits[n++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    while (n > 0) {
        *out++ = digits[--n];
    }
    return out;
}

void page_put_decimal(std::uint64_t value)
{
    page_commit(format_decimal(page_reserve(DECIMAL_MAX), value));
}

void page_put_escaped(std::string_view text)
{
    std::string escaped;
    html_put_escaped_bytes(escaped, text);
    page_put(escaped);
}

}  // namespace redtrace
