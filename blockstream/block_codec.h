// One-shot compression and decompression of a single block's content.
#pragma once

#include <cstdint>
#include <memory>

#include "blockstream/block_format.h"

namespace redtrace {

// The compressed form of the block being written or read by block_emit or block_read; it holds
// data only for the duration of one call. Readers built on next_block have scratch of their own.
struct compressed_scratch {
    std::uint64_t length;
    unsigned char data[BLOCK_COMPRESSED_MAX];
};
extern compressed_scratch block_scratch;

// The fast inflater of one reader (a libdeflate decompressor), owned by that reader.
struct block_inflater;

// Null when it cannot be allocated; a null inflater makes block_uncompress use zlib alone.
block_inflater* block_inflater_new();
void block_inflater_free(block_inflater* inflater);
struct block_inflater_deleter {
    void operator()(block_inflater* inflater) const { block_inflater_free(inflater); }
};
using block_inflater_ptr = std::unique_ptr<block_inflater, block_inflater_deleter>;

// The calling thread's own inflater, made on first use and freed when the thread ends.
block_inflater* block_thread_inflater();

// Decompresses the zlib stream `source[0 .. source_length)` into `dest`, which has room for
// *dest_length bytes; on Z_OK *dest_length holds the content's size. Returns zlib's status:
// anything but Z_OK means the block is corrupt, incomplete, too large for `dest`, or zlib ran
// out of memory; zError() gives its text. One inflater serves one thread at a time.
int block_uncompress(block_inflater* inflater, unsigned char* dest, std::uint64_t* dest_length,
                     const unsigned char* source, std::uint64_t source_length);

// The same with an inflater of the calling thread's own. Safe to call from several threads at once.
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
