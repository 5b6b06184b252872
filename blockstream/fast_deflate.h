// A zlib-stream encoder made for execution codes: fixed Huffman codes and matches at recent distances.
//
// Traces are long runs of short loops, so most of a block is matches at small distances.
// The encoder writes one RFC 1950 stream (header 78 01, one final deflate block, Adler-32
// trailer) that zlib's uncompress() reads unchanged. It tries the last two match distances
// first and a one-entry hash of 4-byte sequences second, and emits greedily with the fixed
// codes of RFC 1951, so it needs no code tables per block. When that would be larger than the
// content stored as it is, the stream holds one stored deflate block instead, so the result is
// never longer than content.size() + FAST_DEFLATE_STORED_OVERHEAD.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "blockstream/block_format.h"

namespace redtrace {

// Bytes a stored stream adds to its content: 2 of zlib header, 5 of stored-block header,
// 4 of Adler-32.
constexpr std::size_t FAST_DEFLATE_STORED_OVERHEAD = 11;

// Room the output needs for a content of at most BLOCK_DATA_SIZE bytes: a fixed-code stream
// may pass the stored size (up to 9 bits per byte) before the encoder falls back, and the bit
// writer stores 8 bytes at a time past what it has filled.
constexpr std::size_t FAST_DEFLATE_OUTPUT_ROOM = BLOCK_DATA_SIZE * 9 / 8 + 64;

// Encodes `content` (at most BLOCK_DATA_SIZE bytes; an empty content is allowed) as one zlib
// stream into `out`, which has room for FAST_DEFLATE_OUTPUT_ROOM bytes. Returns the stream's
// length, at most content.size() + FAST_DEFLATE_STORED_OVERHEAD (so at most 12011, below
// BLOCK_COMPRESSED_MAX). Thread-safe: it keeps no state between calls.
std::size_t fast_deflate(std::span<const std::uint8_t> content, unsigned char* out);

}  // namespace redtrace
