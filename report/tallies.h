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
    std::uint32_t warrior_count;                           // n, the number of trace files
    std::array<std::uint64_t, EXEC_CODE_LIMIT> histogram;  // one counter per execution code
    pair_cell** pair_matrix;                               // n rows of n cells, [warrior][peer]
    std::uint64_t instruction_count;                       // execution codes counted
    std::uint32_t checksum;                                // sum of the codes, modulo 2^32
};

extern tallies trace_tallies;

// Sets warrior_count to n, zeroes every counter and allocates the zero-filled n x n pair
// matrix, which lives until the process ends or the next init_tallies (which frees it).
// Returns false, with the tallies unchanged, when the matrix cannot be allocated.
bool init_tallies(std::uint32_t n);

// Sets warrior_count to n and points the n rows of the pair matrix into `cells` (n * n cells,
// row-major), which the caller keeps alive and unchanged in place while the tallies are read;
// the other counters are zeroed. Frees what init_tallies allocated. Returns false, with the
// tallies unchanged, when the n row pointers cannot be allocated.
bool share_pair_matrix(std::uint32_t n, pair_cell* cells);

}  // namespace redtrace
