// Buffered reading of one trace file, with the end-of-file and error states of a stdio stream.
#pragma once

#include <cstddef>
#include <cstdint>

namespace redtrace {

struct trace_input {
    int fd;                     // -1 when closed
    unsigned char* buffer;      // capacity bytes, owned by whoever set up the input
    std::size_t capacity;
    std::size_t pos;            // next unread byte
    std::size_t end;            // end of the buffered bytes
    bool at_eof;                // a read met the end of the file
    bool failed;                // a read reported an error
    int error_number;           // errno of the failed read, when failed
    std::uint64_t base;         // offset in the file of buffer[0]
};

// Offset in the file of the next unread byte.
inline std::uint64_t input_offset(const trace_input& input)
{
    return input.base + input.pos;
}

// Opens `path` for reading; returns false (input closed, errno set) when it cannot be opened.
bool input_open(trace_input& input, const char* path);
void input_close(trace_input& input);

// Makes up to `count` bytes (count at most capacity) available from buffer + pos onward, reading as
// needed. Returns how many are available: fewer than `count` only at end of file (at_eof set)
// or after a read error (failed set).
std::size_t input_fill(trace_input& input, std::size_t count);

// Copies up to `count` bytes out, as fread does: returns how many were copied, and a short
// count consumes whatever was there and leaves at_eof or failed set.
std::size_t input_read(trace_input& input, void* dest, std::size_t count);

}  // namespace redtrace
