// Buffered reading of one input, from a file descriptor or a stdio stream, with the end-of-file and error states of a
// stdio stream.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace redtrace {

// Bytes are read into `buffer` and consumed from `pos`. From a descriptor (fd >= 0) the input
// reads ahead as far as its buffer allows; from a stdio stream (`stream` set) it reads exactly
// the bytes asked for, so the stream's owner may read fields of its own right after them.
struct byte_input {
    int fd = -1;                      // -1 when not reading from a descriptor
    std::FILE* stream = nullptr;      // null when not reading from a stdio stream
    unsigned char* buffer = nullptr;  // capacity bytes, owned by whoever set up the input
    std::size_t capacity = 0;
    std::size_t pos = 0;     // next unread byte
    std::size_t end = 0;     // end of the buffered bytes
    bool at_eof = false;     // a read met the end of the input
    bool failed = false;     // a read reported an error
    int error_number = 0;    // errno of the failed read, when failed and known
    std::uint64_t base = 0;  // offset in the input of buffer[0]
};

// An input over `buffer` reading from the descriptor `fd`.
byte_input input_from_fd(int fd, unsigned char* buffer, std::size_t capacity);
// An input over `buffer` reading from `stream`.
byte_input input_from_stream(std::FILE* stream, unsigned char* buffer, std::size_t capacity);

// Opens `path` for reading and rewinds the input onto it; returns false (descriptor -1, errno
// set) when it cannot be opened.
bool input_open(byte_input& input, const char* path);
// Closes a descriptor the input opened.
void input_close(byte_input& input);

// Offset in the input of the next unread byte.
inline std::uint64_t input_offset(const byte_input& input)
{
    return input.base + input.pos;
}

// Makes up to `count` bytes (count at most capacity) available from buffer + pos onward, reading as
// needed. Returns how many are available: fewer than `count` only at end of input (at_eof set)
// or after a read error (failed set).
std::size_t input_fill(byte_input& input, std::size_t count);

// Copies up to `count` bytes out, as fread does: returns how many were copied, and a short
// count consumes whatever was there and leaves at_eof or failed set.
std::size_t input_read(byte_input& input, void* dest, std::size_t count);

}  // namespace redtrace
