// Counting one record's execution codes: the kernel of the trace analysis.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "report/tallies.h"

namespace redtrace {

// Counters of the codes seen so far; one per thread.
struct code_counts {
    std::array<std::uint64_t, 256> histogram{};  // per code; only 0 .. EXEC_CODE_LIMIT - 1 are filled
    std::uint64_t instruction_count = 0;
    std::uint32_t checksum = 0;  // sum of the codes, modulo 2^32
};

// Counts `codes` (at most MAX_RECORD_LENGTH) into `counts`, and its DJN.F and MOV.I into
// `cell` with atomic adds, so threads may share a pair matrix. Returns the position of the
// first code of EXEC_CODE_LIMIT or more, or -1 when every code is valid. After an invalid code,
// the codes before it are counted when the record is short and none are when it is long:
// a run that meets one reports a failure and its counts are not used.
long count_record(code_counts& counts, std::span<const std::uint8_t> codes, pair_cell& cell);

}  // namespace redtrace
