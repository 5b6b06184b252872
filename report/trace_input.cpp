// Buffered reading of one trace file.
#include "report/trace_input.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

namespace redtrace {

// Reads a file through a buffer in which the bytes from pos to end are read but not yet consumed.
// Opening resets positions and flags but leaves buffer and capacity alone, so the owner must set
// those itself. input_fill makes bytes available without consuming them; input_read builds on it,
// copies them out and advances pos.
bool input_open(trace_input& input, const char* path)
{
    input.fd = ::open(path, O_RDONLY | O_CLOEXEC);
    input.pos = 0;
    input.end = 0;
    input.at_eof = false;
    input.failed = false;
    input.error_number = 0;
    input.base = 0;
    return input.fd >= 0;
}

void input_close(trace_input& input)
{
    if (input.fd >= 0) {
        ::close(input.fd);
        input.fd = -1;
    }
}

std::size_t input_fill(trace_input& input, std::size_t count)
{
    std::size_t available = input.end - input.pos;
    if (available >= count) {
        return count;
    }
    // Moves the unread bytes to the front only when the request would run past the buffer. With
    // capacity 100, pos 90 and end 95, a request for 20 moves 5 bytes and raises base by 90, so
    // base + pos still gives the same file offset.
    if (input.pos + count > input.capacity) {
        std::memmove(input.buffer, input.buffer + input.pos, available);
        input.base += input.pos;
        input.pos = 0;
        input.end = available;
    }
    // Each read asks for all the free space, not just count, and short reads are repeated. Once
    // at_eof or failed is set, later fills return what is left without reading again.
    while (input.end - input.pos < count && !input.at_eof && !input.failed) {
        ssize_t got = ::read(input.fd, input.buffer + input.end, input.capacity - input.end);
        if (got > 0) {
            input.end += static_cast<std::size_t>(got);
        } else if (got == 0) {
            input.at_eof = true;
        } else if (errno != EINTR) {
            input.failed = true;
            input.error_number = errno;
        }
    }
    available = input.end - input.pos;
    return available < count ? available : count;
}

std::size_t input_read(trace_input& input, void* dest, std::size_t count)
{
    std::size_t got = input_fill(input, count);
    std::memcpy(dest, input.buffer + input.pos, got);
    input.pos += got;
    return got;
}

}  // namespace redtrace
