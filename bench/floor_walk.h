// The walk shared by the floor programs: trace framing, inflate every block, count every byte.
#pragma once

#include <cstddef>

namespace redtrace::bench {

// One inflate library. `open` makes the state of one thread (null when it cannot), `inflate`
// decompresses one zlib stream of `in_length` bytes into `out` (room for `out_capacity` bytes)
// and returns false for anything but a whole, valid stream; on success *out_length is its size.
struct floor_inflater {
    const char* program;
    void* (*open)();
    bool (*inflate)(void* state, const unsigned char* in, std::size_t in_length, unsigned char* out,
                    std::size_t out_capacity, std::size_t* out_length);
    void (*close)(void* state);
};

// The command: `program [--threads N] TRACE_FILE ...`. Walks every file (on N threads, each
// taking whole files), then prints one line "files F bytes B histogram H codesum C" where B is
// the logical byte count, H a hash of the byte histogram and C the sum of all bytes modulo
// 2^32. Returns the exit status: 0, 1 after a malformed or unreadable file, 2 on a usage error.
int floor_main(int argc, char** argv, const floor_inflater& inflater);

}  // namespace redtrace::bench
