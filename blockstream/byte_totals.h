// The process-wide totals of compressed and uncompressed bytes moved through blocks.
#pragma once

#include <cstdint>

namespace redtrace {

struct byte_totals {
    std::uint64_t physical_bytes;  // sum of compressed lengths L (length fields not counted)
    std::uint64_t logical_bytes;   // sum of uncompressed block sizes
};

// Every block written or read adds to these; zero at process start.
extern byte_totals block_byte_totals;

void reset_byte_totals();
std::uint64_t get_physical_bytes();
std::uint64_t get_logical_bytes();

}  // namespace redtrace
