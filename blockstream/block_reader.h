// The block reader: returns one block's uncompressed bytes at a time.
#pragma once

#include <cstdint>
#include <cstdio>

#include "blockstream/block_format.h"

namespace redtrace {

// Owned by the consumer, who opens `file` and may read fields of its own from it between two
// blocks. The reader never opens, positions or closes the stream.
struct block_reader {
    std::FILE* file;
    std::uint64_t produced;        // bytes in data after the last block_read; 0 at end of stream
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
// own "Z_ERROR: ..." line). On success L and produced are added to the byte totals.
bool block_read(block_reader& reader);

}  // namespace redtrace
