// A run over N trace files as a value: what trace-report and trace-stats print from.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "common/names.h"
#include "common/status.h"
#include "report/tallies.h"

namespace redtrace {

// What one file argument held.
struct trace_file_summary {
    std::uint32_t warrior_index;       // from the file's header
    std::uint64_t instruction_count;   // execution codes in all its records
};

// The first failing file in argument order, with everything either command prints of it.
struct trace_failure {
    std::size_t file_index;    // argument position of the failing file
    int status;                // a trace_status, or 0 for a block failure
    std::string block_code;    // "d1", "d2" or "d3" for a block failure, else empty
    int zlib_status;           // d3: what zlib's uncompress() returned
    std::uint32_t first;       // x7: position in the record; x11: bytes gathered
    std::uint32_t second;      // x7: the code; x11: record_length
    std::uint64_t offset;      // byte offset in the file where the fault lies
    // For a person, without file name and offset, ending in the code in parentheses, e.g.
    // "peer index 7 is not below the 4 trace files (x9)" or
    // "block at offset 1234: zlib: incorrect data check (d3)"; with the OS's reason where
    // there is one.
    std::string message;
};

struct trace_run {
    std::uint32_t warrior_count = 0;                         // n, the number of file arguments
    std::array<std::uint64_t, EXEC_CODE_LIMIT> histogram{};  // one counter per execution code
    std::vector<pair_cell> pair_matrix;                      // n * n cells, [warrior * n + peer]
    std::uint64_t instruction_count = 0;
    std::uint32_t checksum = 0;                              // sum of the codes modulo 2^32
    std::uint64_t physical_bytes = 0;                        // compressed block bytes read
    std::uint64_t logical_bytes = 0;                         // uncompressed block bytes read
    std::vector<trace_file_summary> files;                   // one per argument, in order
    std::optional<trace_failure> failure;                    // set when a file failed
};

// Reads and checks every file exactly as trace-report does (all cores, the same checks, the
// first failure in argument order wins, no file after a failing one is started). The counters
// are complete only when no file failed. Returns a non-ok status only when the run itself could
// not be done (the pair matrix cannot be allocated); a bad file is run.failure, not a status.
status run_trace_files(std::span<const char* const> paths, trace_run& run);

}  // namespace redtrace
