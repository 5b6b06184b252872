// Buffered reading of one input.
#include "blockstream/byte_input.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

namespace redtrace {

// Serves bytes from a descriptor or a stdio stream through a buffer the caller supplies, where pos
// to end is the unread part. input_fill makes room and repeats read_more until enough is buffered,
// and input_read copies out on top of it. The at_eof and failed flags stay set until the input is
// built anew, as input_open does; they stop further reads, but bytes already buffered are still
// delivered.
byte_input input_from_fd(int fd, unsigned char* buffer, std::size_t capacity)
{
    byte_input input;
    input.fd = fd;
    input.buffer = buffer;
    input.capacity = capacity;
    return input;
}

byte_input input_from_stream(std::FILE* stream, unsigned char* buffer, std::size_t capacity)
{
    byte_input input;
    input.stream = stream;
    input.buffer = buffer;
    input.capacity = capacity;
    return input;
}

bool input_open(byte_input& input, const char* path)
{
    // Rebuilding clears position, offset and flags but keeps the buffer. A descriptor held before
    // is not closed here, so call input_close first.
    input = input_from_fd(::open(path, O_RDONLY | O_CLOEXEC), input.buffer, input.capacity);
    return input.fd >= 0;
}

void input_close(byte_input& input)
{
    if (input.fd >= 0) {
        ::close(input.fd);
        // Makes a second close do nothing.
        input.fd = -1;
    }
}

namespace {

// One read into the free space at the end of the buffer: from a stream exactly `wanted` bytes.
void read_more(byte_input& input, std::size_t wanted)
{
    if (input.stream != nullptr) {
        // Cleared so that a stream error that sets no errno is recorded as 0, not as a stale
        // value.
        errno = 0;
        std::size_t got = std::fread(input.buffer + input.end, 1, wanted, input.stream);
        input.end += got;
        if (got < wanted) {
            if (std::ferror(input.stream)) {
                input.failed = true;
                input.error_number = errno;
            } else {
                input.at_eof = true;
            }
        }
        return;
    }
    // input_fill leaves free space before calling, which matters because a read of zero bytes
    // would look like end of input. An interrupted read changes nothing, and the loop in
    // input_fill tries again.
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

}  // namespace

std::size_t input_fill(byte_input& input, std::size_t count)
{
    std::size_t available = input.end - input.pos;
    if (available >= count) {
        return count;
    }
    // With capacity 100, pos 90, end 96 and count 20, the 6 unread bytes move to the front and
    // base grows by 90, so input_offset gives the same result.
    if (input.pos + count > input.capacity) {
        std::memmove(input.buffer, input.buffer + input.pos, available);
        input.base += input.pos;
        input.pos = 0;
        input.end = available;
    }
    while (input.end - input.pos < count && !input.at_eof && !input.failed) {
        read_more(input, count - (input.end - input.pos));
    }
    available = input.end - input.pos;
    // Read-ahead may have buffered more than was asked for, so the result is capped at count.
    return available < count ? available : count;
}

std::size_t input_read(byte_input& input, void* dest, std::size_t count)
{
    std::size_t got = input_fill(input, count);
    std::memcpy(dest, input.buffer + input.pos, got);
    input.pos += got;
    return got;
}

}  // namespace redtrace
