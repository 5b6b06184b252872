// The block writer: cuts a byte stream into zlib-compressed blocks of at most 12000 bytes.
#pragma once

#include <cstdint>
#include <cstdio>

#include "blockstream/block_format.h"
#include "common/status.h"

namespace redtrace {

// Owned by the producer, who opens `file`, sets `fill` to 0 before the first call, and may
// write fields of its own to `file` between two blocks (after a block_flush). The writer never
// opens, positions, flushes or closes the stream.
struct block_writer {
    std::FILE* file;
    std::uint64_t fill;                   // pending bytes in data; below 12000 between two block_put_byte calls
    unsigned char data[BLOCK_DATA_SIZE];  // pending uncompressed bytes
};

// Appends one byte; the 12000th pending byte emits a full block at once and resets fill.
void block_put_byte(block_writer& writer, unsigned char byte);

// Emits the pending bytes as one block (nothing when none are pending) and resets fill.
// A producer of trace files flushes at the end of every record.
void block_flush(block_writer& writer);

// Compresses the pending bytes and writes them as one block of exactly 8 + L bytes; fill is
// left as it is. Fails with error_code::block_write_overfull (c1: more than 12000 bytes
// pending), block_write_compress (c2: compress() failed; the message is "zlib: <zError text>
// (c2)"), block_write_length (c3: the 8-byte length was not written whole) or block_write_data
// (c4: the compressed data was not written whole); each message ends with its failure code in
// brackets. On success adds L and fill to the byte totals. On failure the totals stay as
// they are, and a failed write may have left part of the block in the stream.
status block_emit_result(block_writer& writer);

// The same; any failure ends the process with its code (c1-c4), after zlib's "Z_ERROR: ..."
// line for c2.
void block_emit(block_writer& writer);

}  // namespace redtrace
