// Reading one trace file: its records through the trace reader, counted as they come.
#include "report/trace_scan.h"

#include "blockstream/byte_totals.h"
#include "common/names.h"

namespace redtrace {

// Feeds one trace file through the context's reader and counts each record as it arrives. The
// header's warrior index selects the matrix row and each record's peer index the cell in it. A
// failure comes either from the reader or from the position count_record returns, and both end up
// in outcome.error. Counts pile up in the context from file to file, and scan_context_merge moves
// them into the process-wide totals.
scan_outcome scan_trace_file(scan_context& context, const char* path, std::uint32_t warrior_count,
                             pair_cell* const* rows)
{
    scan_outcome outcome;
    trace_reader& reader = context.reader;
    // Counting meets every code: it checks them on the way.
    reader.check_codes = false;
    if (!trace_reader_open(reader, path, warrior_count).ok()) {
        outcome.error = std::move(reader.error);
        outcome.warrior_index = reader.warrior_index;
        return outcome;
    }
    outcome.warrior_index = reader.warrior_index;
    pair_cell* row = rows[reader.warrior_index];
    // The context may already hold counts from earlier files, so this file's share is a
    // difference: 500 before and 800 after gives 300.
    std::uint64_t counted_before = context.counts.instruction_count;
    trace_record record;
    while (trace_reader_next(reader, record)) {
        // Valid records give -1, so 0 is already a failure: the very first code is bad.
        long bad = count_record(context.counts, record.codes, row[record.peer_index]);
        if (bad >= 0) {
            trace_read_error error;
            error.file = path;
            error.code = error_code::trace_bad_code;
            error.offset = record.offset;
            // For a bad code, first is its position within the record and second its value.
            error.first = static_cast<std::uint32_t>(bad);
            error.second = record.codes[static_cast<std::size_t>(bad)];
            // The message is built from the error itself, so the fields above must be filled in
            // first.
            error.message = trace_error_message(error, warrior_count);
            outcome.error = std::move(error);
            trace_reader_close(reader);
            break;
        }
    }
    // The loop ends the same way at the end of the file and on a read failure; only reader.error
    // tells them apart.
    if (reader.error) {
        outcome.error = std::move(reader.error);
    }
    context.physical_bytes += reader.physical_bytes;
    context.logical_bytes += reader.logical_bytes;
    outcome.instruction_count = context.counts.instruction_count - counted_before;
    return outcome;
}

// These are plain, non-atomic adds, so merges must not run in parallel with each other or with a
// scan using this context.
void scan_context_merge(scan_context& context)
{
    for (unsigned code = 0; code < EXEC_CODE_LIMIT; ++code) {
        trace_tallies.histogram[code] += context.counts.histogram[code];
    }
    trace_tallies.instruction_count += context.counts.instruction_count;
    trace_tallies.checksum += context.counts.checksum;
    block_byte_totals.physical_bytes += context.physical_bytes;
    block_byte_totals.logical_bytes += context.logical_bytes;
    // Without zeroing, a second merge of the same context would add these counts again.
    context.counts = code_counts{};
    context.physical_bytes = 0;
    context.logical_bytes = 0;
}

}  // namespace redtrace
