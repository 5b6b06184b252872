// The trace file's framing as the benchmark programs read and write it: 4-byte little-endian
// fields (warrior_index, then per record peer_index and record_length) around the blocks.
#pragma once

#include <cstddef>
#include <cstdint>

namespace redtrace::bench {

constexpr std::size_t TRACE_FIELD_SIZE = 4;            // width of every trace header field
constexpr std::uint32_t MAX_RECORD_LENGTH = 80000;     // most execution codes in one record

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

}  // namespace redtrace::bench
