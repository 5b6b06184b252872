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

namespace redtrace {

// What one file argument held.
struct trace_file_summary {
    std::uint32_t warrior_index;       // from the file's header
    std::uint64_t instruction_count;   // execution codes in all its records
};

// The first failing file in argument order, with everything either command prints of it.
struct trace_failure {
    std::size_t file_index = 0;  // argument position of the failing file
    // A trace reader's code (trace_status_of gives its x number) or a block reader's
    // (block_failure_code gives its name).
    error_code code = error_code::ok;
    int zlib_status = 0;         // d3: what zlib's uncompress() returned
    std::uint32_t first = 0;     // x7: position in the record; x11: bytes gathered
    std::uint32_t second = 0;    // x7: the code; x11: record_length
    // Byte offset in the file where the fault lies: 0 for x3, x6 and x8; the peer_index field
    // for x1 and x9; the record_length field for x4 and x5; the first byte of the record (its
    // peer_index) for x7 and x11; the block's 8-byte length field for d1, d2 and d3.
    std::uint64_t offset = 0;
    int os_error = 0;              // x3, x1, x5: errno of the failed open or read, else 0
    // For a person: one line without the file name and without a newline, ending in the code
    // in parentheses, e.g. "peer index 7 is not below the 4 trace files (x9)" or "block at
    // offset 1234: zlib: data error (d3)"; the same text as the trace-record reader's
    // (trace_error_message in tracefile/trace_reader.h lists every form).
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
// are complete only when no file failed; `files` holds what was read of each file up to the
// failing one (zeroes after it). Touches no process-wide state. Returns a non-ok status only when the run itself could
// not be done (the pair matrix cannot be allocated); a bad file is run.failure, not a status.
status run_trace_files(std::span<const char* const> paths, trace_run& run);

}  // namespace redtrace
