// Reading one trace file into a scan's own counters, without printing or ending the process.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "blockstream/block_codec.h"
#include "blockstream/block_format.h"
#include "blockstream/byte_input.h"
#include "report/tallies.h"
#include "report/trace_run.h"
#include "tracefile/trace_format.h"

namespace redtrace {

constexpr std::size_t SCAN_INPUT_CAPACITY = 1 << 19;  // read buffer of one scan, bytes

// How one file ended. A block failure (d1-d3) is kept apart from the trace statuses because it
// is fatal to the command and reported on standard error.
struct scan_outcome {
    int status = 0;                 // a trace_status
    std::uint32_t first = 0;        // x7: position in the record; x11: bytes gathered
    std::uint32_t second = 0;       // x7: the code; x11: record_length
    const char* block_code = nullptr;  // non-null after a block failure: "d1", "d2" or "d3"
    int zlib_status = 0;            // d3: what zlib's uncompress() returned
    // Where the fault lies: 0 for x3, x6 and x8; the peer_index field for x1 and x9; the
    // record_length field for x4 and x5; the record's first byte (its peer_index) for x7 and
    // x11; the block's length field for d1-d3.
    std::uint64_t offset = 0;
    std::uint64_t value = 0;        // x4: record_length; x8, x9: the index; d1, d2: the block's L
    int os_error = 0;               // x3, x1: errno of the failed open or read (0 when unknown)
    std::uint32_t warrior_index = 0;      // from the header, once read
    std::uint64_t instruction_count = 0;  // codes counted from this file
};

// The working storage and counters of one scan; one per thread. Counters accumulate over every
// file scanned with it until merged into the process-wide tallies.
struct scan_context {
    byte_input input;
    block_inflater_ptr inflater;
    // Blocks are decompressed straight behind the bytes already gathered, so the record
    // buffer has room for one largest block beyond MAX_RECORD_LENGTH.
    std::array<unsigned char, MAX_RECORD_LENGTH + BLOCK_COMPRESSED_MAX> record;
    std::array<unsigned char, BLOCK_COMPRESSED_MAX> overflow;  // content past record_length
    std::array<unsigned char, SCAN_INPUT_CAPACITY> input_buffer;
    std::array<std::uint64_t, 256> histogram;
    std::uint64_t instruction_count;
    std::uint32_t checksum;
    std::uint64_t physical_bytes;
    std::uint64_t logical_bytes;
};

// Zeroes the counters of `context`, binds its input to its buffer and makes its inflater.
void scan_context_init(scan_context& context);

// Reads the trace file at `path` and adds its execution codes to the context's counters and
// its DJN.F and MOV.I counts to the pair matrix given as `rows` (warrior_count row pointers of
// warrior_count cells each), with atomic adds, so scans on several threads may share the matrix.
// `warrior_count` bounds both indices. The file is closed on every path. Counters of a failing
// file are partly added; nothing reads them then.
scan_outcome scan_trace_file(scan_context& context, const char* path, std::uint32_t warrior_count,
                             pair_cell* const* rows);

// The same for a trace already open as context.input; the input is left open.
scan_outcome scan_trace_input(scan_context& context, std::uint32_t warrior_count, pair_cell* const* rows);

// Adds the context's counters to the process-wide tallies and byte totals, and zeroes them.
void scan_context_merge(scan_context& context);

// Whether the file failed, with a trace status or a block failure.
bool scan_failed(const scan_outcome& outcome);

// The failure record of a failed scan of file argument `file_index`, its message included.
trace_failure scan_failure(std::size_t file_index, const scan_outcome& outcome, std::uint32_t warrior_count);

}  // namespace redtrace
