// The process-wide tallies that the trace analysis fills and the report prints.
#pragma once

#include <array>
#include <cstdint>

#include "common/names.h"

namespace redtrace {

struct pair_cell {
    std::uint64_t djn_f;
    std::uint64_t mov_i;
};

struct tallies {
    std::uint32_t warrior_count;                         // n, the number of trace files
    std::array<std::uint64_t, EXEC_CODE_LIMIT> histogram; // one counter per execution code
    pair_cell** pair_matrix;                              // n rows of n cells, [warrior][peer]
    std::uint64_t instruction_count;                      // execution codes counted
    std::uint32_t checksum;                               // sum of the codes, modulo 2^32
};

extern tallies trace_tallies;

// Sets warrior_count to n, zeroes every counter and allocates the zero-filled n x n pair
// matrix, which lives until the process ends or the next init_tallies (which frees it).
// Returns false, with the tallies unchanged, when the matrix cannot be allocated.
bool init_tallies(std::uint32_t n);

}  // namespace redtrace
