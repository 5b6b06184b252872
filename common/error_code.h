// Every failure the libraries report, each with a stable name for logs and other interfaces.
#pragma once

#include <cstdint>
#include <string_view>

namespace redtrace {

// The values are not stable across versions; the names are. Grouped by the layer that fails.
enum class error_code : std::uint8_t {
    ok,
    // loader: statement parser and warrior loader
    load_syntax,       // "token '<token>' not <expected>"
    load_too_many,     // more instructions than the record holds
    load_no_start,     // the start is not inside the warrior
    load_cannot_open,  // "can't open file <path>"
    load_read,         // "can't read file <stream name>"
    // assembler
    assembly_errors,  // the message holds the "FILE:LINE: what" lines, one per line
    // the Redcode parameter set
    bad_parameters,
    // simulator
    bad_warrior,       // a warrior that does not fit the core or the instruction set
    too_few_warriors,  // a tournament needs two
    thread_start,      // a worker thread could not start
    // trace writer
    trace_write_open,
    trace_write_io,
    trace_write_too_long,
    trace_write_bad_code,
    trace_write_state,
    trace_write_compress,  // reserved: the block encoder cannot fail
    // block writer (c1-c4)
    block_write_overfull,
    block_write_compress,
    block_write_length,
    block_write_data,
    // block reader (d1-d3)
    block_read_length,
    block_read_truncated,
    block_read_uncompress,
    // trace reader (x1-x11)
    trace_read_failed,           // x1
    trace_cannot_open,           // x3
    trace_length_too_large,      // x4
    trace_length_missing,        // x5: the file ends before a whole record length
    trace_length_unreadable,     // x5: a read error before a whole record length
    trace_header_missing,        // x6
    trace_bad_code,              // x7
    trace_warrior_out_of_range,  // x8
    trace_peer_out_of_range,     // x9
    trace_length_mismatch,       // x11
    // JSON text and the run's record (battle.json)
    json_syntax,            // "line L column C: what"
    run_record_unreadable,  // the record's file cannot be read
    run_record_bad,         // valid JSON, but not a run's record
    // merging the shards of a run
    merge_read,      // a shard's file cannot be read
    merge_mismatch,  // the folders are not the shards of one run, each once
    merge_trace,     // a shard's trace file does not hold the records of its pairings
    // tuning a warrior
    tune_resume,  // a tuning run's CSV given to go on from has a damaged line
    // the hill's store
    hill_database,  // SQLite failed, or the database is not a hill's (or of a newer version)
    hill_refused,   // an unknown hill or player, a name taken, a source too large, a duplicate warrior
    // anywhere
    out_of_memory,
    output_files,  // an output file or directory of a command could not be made or kept
};

// The code's name in lower case with underscores, as in the enumeration ("load_syntax").
std::string_view error_name(error_code code);

}  // namespace redtrace
