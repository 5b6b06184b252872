// One-shot compression and decompression of a single block's content.
#pragma once

#include <cstdint>

#include "blockstream/block_format.h"

namespace redtrace {

// The compressed form of the block being written or read; it holds data only for the
// duration of one block_emit or block_read.
struct compressed_scratch {
    std::uint64_t length;
    unsigned char data[BLOCK_COMPRESSED_MAX];
};
extern compressed_scratch block_scratch;

// Decompresses the zlib stream `source[0 .. source_length)` into `dest`, which has room for
// *dest_length bytes; on Z_OK *dest_length holds the content's size. Returns zlib's status:
// anything but Z_OK means the block is corrupt, incomplete, too large for `dest`, or zlib ran
// out of memory; zError() gives its text.
// Safe to call from several threads at once.
int block_uncompress(unsigned char* dest, std::uint64_t* dest_length, const unsigned char* source,
                     std::uint64_t source_length);

// The same through zlib's uncompress() alone: the reference that block_uncompress must match.
int block_uncompress_zlib(unsigned char* dest, std::uint64_t* dest_length, const unsigned char* source,
                          std::uint64_t source_length);

// Prints "Z_ERROR: <zError text>\n" on standard error.
void print_zlib_error(int status);

// Prints "\ncompress ERROR: <code>\n" on standard error.
void print_block_failure(const char* code);

// Prints the failure line, then ends the process with exit status 1.
[[noreturn]] void block_fail(const char* code);

}  // namespace redtrace
