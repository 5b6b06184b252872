// Constants of the compressed block format, and the little-endian field helpers of every file format here.
//
// A block is an 8-byte little-endian compressed length L followed by L bytes of one zlib
// stream (RFC 1950) as zlib's one-shot compress() writes it at the default level. Blocks
// stand back to back; the format adds nothing between them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/error_code.h"

namespace redtrace {

constexpr std::size_t BLOCK_LENGTH_FIELD_SIZE = 8;   // width of the stored compressed length L
constexpr std::size_t BLOCK_DATA_SIZE = 12000;       // most content bytes the writer puts in one block
constexpr std::size_t BLOCK_COMPRESSED_MAX = 13213;  // largest L, and largest content, a reader accepts

// Failure codes, printed as "\ncompress ERROR: <code>\n" on standard error.
constexpr const char* BLOCK_FAIL_OVERFULL = "c1";      // writer: more than BLOCK_DATA_SIZE pending
constexpr const char* BLOCK_FAIL_COMPRESS = "c2";      // writer: compress() failed
constexpr const char* BLOCK_FAIL_WRITE_LENGTH = "c3";  // writer: length field not written whole
constexpr const char* BLOCK_FAIL_WRITE_DATA = "c4";    // writer: compressed data not written whole
constexpr const char* BLOCK_FAIL_LENGTH = "d1";        // reader: L above BLOCK_COMPRESSED_MAX
constexpr const char* BLOCK_FAIL_TRUNCATED = "d2";     // reader: fewer than L bytes of data
constexpr const char* BLOCK_FAIL_UNCOMPRESS = "d3";    // reader: uncompress() failed

// The failure code of a block writer's or reader's error (c1-c4, d1-d3); null for any other.
constexpr const char* block_failure_code(error_code code)
{
    switch (code) {
    case error_code::block_write_overfull: return BLOCK_FAIL_OVERFULL;
    case error_code::block_write_compress: return BLOCK_FAIL_COMPRESS;
    case error_code::block_write_length: return BLOCK_FAIL_WRITE_LENGTH;
    case error_code::block_write_data: return BLOCK_FAIL_WRITE_DATA;
    case error_code::block_read_length: return BLOCK_FAIL_LENGTH;
    case error_code::block_read_truncated: return BLOCK_FAIL_TRUNCATED;
    case error_code::block_read_uncompress: return BLOCK_FAIL_UNCOMPRESS;
    default: return nullptr;
    }
}

inline std::uint32_t load_u32_le(const unsigned char* p)
{
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

inline void store_u32_le(unsigned char* p, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i) {
        p[i] = static_cast<unsigned char>(value >> (8 * i));
    }
}

inline std::uint64_t load_u64_le(const unsigned char* p)
{
    std::uint64_t value = 0;
    for (int i = 7; i >= 0; --i) {
        value = value << 8 | p[i];
    }
    return value;
}

inline void store_u64_le(unsigned char* p, std::uint64_t value)
{
    for (int i = 0; i < 8; ++i) {
        p[i] = static_cast<unsigned char>(value >> (8 * i));
    }
}

}  // namespace redtrace
