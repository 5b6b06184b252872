// A run over N trace files as a value: what trace-report and trace-stats print from.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "common/error_code.h"
#include "common/names.h"
#include "common/status.h"
#include "report/tallies.h"
#include "tracefile/trace_reader.h"

namespace redtrace {

// What one file argument held.
struct trace_file_summary {
    std::uint32_t warrior_index;      // from the file's header
    std::uint64_t instruction_count;  // execution codes in all its records
};

// The first failing file in argument order: its position and what is wrong with it, as the
// trace-record reader says it (tracefile/trace_reader.h; `error.file` is its path).
struct trace_failure {
    std::size_t file_index = 0;  // argument position of the failing file
    trace_read_error error;
};

struct trace_run {
    std::uint32_t warrior_count = 0;                         // n, the number of file arguments
    std::array<std::uint64_t, EXEC_CODE_LIMIT> histogram{};  // one counter per execution code
    std::vector<pair_cell> pair_matrix;                      // n * n cells, [warrior * n + peer]
    std::uint64_t instruction_count = 0;
    std::uint32_t checksum = 0;             // sum of the codes modulo 2^32
    std::uint64_t physical_bytes = 0;       // compressed block bytes read
    std::uint64_t logical_bytes = 0;        // uncompressed block bytes read
    std::vector<trace_file_summary> files;  // one per argument, in order
    std::optional<trace_failure> failure;   // set when a file failed
};

// Reads and checks every file exactly as trace-report does (all cores, the same checks, the
// first failure in argument order wins, no file after a failing one is started). The counters
// are complete only when no file failed; `files` holds what was read of each file up to the
// failing one (zeroes after it). Touches no process-wide state. Returns a non-ok status only when the run itself could
// not be done (the pair matrix cannot be allocated); a bad file is run.failure, not a status.
status run_trace_files(std::span<const char* const> paths, trace_run& run);

}  // namespace redtrace
