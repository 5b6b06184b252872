// Reading one trace file into a scan's own counters, without printing or ending the process.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "report/record_count.h"
#include "report/tallies.h"
#include "report/trace_run.h"
#include "tracefile/trace_reader.h"

namespace redtrace {

// How one file ended.
struct scan_outcome {
    std::optional<trace_read_error> error;  // set when the file failed
    std::uint32_t warrior_index = 0;        // from the header, once read
    std::uint64_t instruction_count = 0;    // codes counted from this file
};

// The reader and counters of one scan; one per thread. Counters accumulate over every file
// scanned with it until merged.
struct scan_context {
    trace_reader reader;
    code_counts counts;
    std::uint64_t physical_bytes = 0;
    std::uint64_t logical_bytes = 0;
};

// Reads the trace file at `path` and adds its execution codes to the context's counters and
// its DJN.F and MOV.I counts to the pair matrix given as `rows` (warrior_count row pointers of
// warrior_count cells each), with atomic adds, so scans on several threads may share the matrix.
// `warrior_count` bounds both indices. The file is closed on every path. Counters of a failing
// file are partly added; nothing reads them then.
scan_outcome scan_trace_file(scan_context& context, const char* path, std::uint32_t warrior_count,
                             pair_cell* const* rows);

// Adds the context's counters to the process-wide tallies and byte totals, and zeroes them.
void scan_context_merge(scan_context& context);

}  // namespace redtrace
