// Counting bytes into a 256-entry histogram: the per-byte work of every reader of a trace.
#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace redtrace::bench {

using byte_histogram = std::array<std::uint64_t, 256>;

// One counter per byte value; consecutive equal bytes wait on each other's increment.
inline void count_bytes_naive(byte_histogram& counts, std::span<const unsigned char> bytes)
{
    for (unsigned char byte : bytes) {
        ++counts[byte];
    }
}

// Four tables, one per byte position modulo 4, summed by merge_lanes: runs of equal bytes
// (the common case in a trace) no longer serialise on one counter.
struct histogram_lanes {
    std::array<byte_histogram, 4> lanes;
};

inline void count_bytes_lanes(histogram_lanes& counts, std::span<const unsigned char> bytes)
{
    std::size_t i = 0;
    for (; i + 4 <= bytes.size(); i += 4) {
        ++counts.lanes[0][bytes[i]];
        ++counts.lanes[1][bytes[i + 1]];
        ++counts.lanes[2][bytes[i + 2]];
        ++counts.lanes[3][bytes[i + 3]];
    }
    for (; i < bytes.size(); ++i) {
        ++counts.lanes[0][bytes[i]];
    }
}

inline void merge_lanes(byte_histogram& total, const histogram_lanes& counts)
{
    for (const byte_histogram& lane : counts.lanes) {
        for (std::size_t value = 0; value < total.size(); ++value) {
            total[value] += lane[value];
        }
    }
}

// FNV-1a over the 256 counters: one number that changes with any count.
inline std::uint64_t histogram_hash(const byte_histogram& counts)
{
    std::uint64_t hash = 0xcbf29ce484222325u;
    for (std::uint64_t count : counts) {
        hash = (hash ^ count) * 0x100000001b3u;
    }
    return hash;
}

}  // namespace redtrace::bench
