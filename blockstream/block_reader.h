// The block reader: returns one block's uncompressed bytes at a time.
#pragma once

#include <cstdint>
#include <cstdio>
#include <span>

#include "blockstream/block_codec.h"
#include "blockstream/block_format.h"
#include "blockstream/byte_input.h"

namespace redtrace {

enum block_read_kind : int {
    BLOCK_READ_DONE = 0,    // a block was read
    BLOCK_READ_END = 1,     // end of stream: no whole 8-byte length could be read
    BLOCK_READ_FAILED = 2,  // a malformed block: code says which
};

// What next_block found.
struct block_result {
    int kind = BLOCK_READ_END;  // a block_read_kind
    // BLOCK_READ_FAILED: error_code::block_read_length (d1), block_read_truncated (d2) or
    // block_read_uncompress (d3).
    error_code code = error_code::ok;
    int zlib_status = 0;                  // d3: what zlib's uncompress() returned (Z_OK otherwise)
    std::uint64_t offset = 0;             // offset in the input of the block's length field
    std::uint64_t compressed_length = 0;  // L, once read
    std::uint64_t produced = 0;           // BLOCK_READ_DONE: content bytes written to dest
};

// Reads the next block from `input` and inflates its content into `dest`, consuming exactly
// 8 + L bytes (fewer after a failure). A missing or partial length field, whatever the reason,
// is the end of the stream. A malformed block is a failure with its code: L above 13213 (d1,
// nothing more consumed), fewer than L bytes of data (d2), or data that zlib's uncompress()
// rejects or whose content exceeds 13213 bytes (d3). The compressed data passes through the
// input's buffer, which must hold at least BLOCK_COMPRESSED_MAX bytes. Touches no process-wide
// state: one input and one inflater per thread.
block_result next_block(byte_input& input, block_inflater* inflater,
                        std::span<unsigned char, BLOCK_COMPRESSED_MAX> dest);

// Owned by the consumer, who opens `file` and may read fields of its own from it between two
// blocks. The reader never opens, positions or closes the stream.
struct block_reader {
    std::FILE* file;
    std::uint64_t produced;                    // bytes in data after the last block_read; 0 at end of stream
    unsigned char data[BLOCK_COMPRESSED_MAX];  // the last block's content, valid until the next read
};

// Reads the next block into data and sets produced, consuming exactly 8 + L bytes.
//
// Returns true when a block was read, false at end of stream: when a whole 8-byte length
// cannot be read (end of file, fewer than 8 bytes left, or a read error). Both an end of stream
// and a block with empty content leave produced at 0; the result tells them apart.
//
// A malformed block ends the process: L above 13213 (d1), fewer than L bytes of data (d2), or
// data that zlib's uncompress() rejects or that holds more than 13213 bytes (d3, after zlib's
// own "Z_ERROR: ..." line). On success L and produced are added to the byte totals. The
// compressed data passes through the process-wide block_scratch: one caller at a time.
bool block_read(block_reader& reader);

}  // namespace redtrace
