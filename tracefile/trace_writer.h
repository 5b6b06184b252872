// Writing trace files: the warrior's header, then records of execution codes in compressed blocks.
#pragma once

#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <vector>

#include "common/status.h"

namespace redtrace {

// The writer's statuses fail with error_code::trace_write_open (the file could not be created),
// trace_write_io (a write, flush or close failed), trace_write_too_long (a record would hold
// more than MAX_RECORD_LENGTH codes), trace_write_bad_code (an execution code above 150) or
// trace_write_state (a call out of order: add or end outside a record, close inside one).

// One trace file being written. Fields are the writer's own; a default-constructed writer is
// closed. A record is buffered whole (at most MAX_RECORD_LENGTH codes) and written at its end:
// the peer index, the record length, then blocks of at most 12000 codes each. A record of
// length 0 is written with one block of empty content, so that the file stays readable
// whatever follows.
struct trace_writer {
    std::FILE* file = nullptr;
    bool owns_file = false;
    bool in_record = false;
    bool failed = false;  // a write failed: every later call fails too
    std::string name;     // the path or stream name, for messages
    std::uint32_t peer_index = 0;
    std::vector<std::uint8_t> codes;     // the open record
    std::vector<unsigned char> encoded;  // scratch for the encoded record
};

// Creates (or truncates) the file at `path` and writes the warrior index.
status trace_writer_open(trace_writer& writer, const char* path, std::uint32_t warrior_index);

// Writes to a stream the caller opened and will close; `name` is used in messages.
status trace_writer_attach(trace_writer& writer, std::FILE* stream, const char* name, std::uint32_t warrior_index);

status trace_writer_begin_record(trace_writer& writer, std::uint32_t peer_index);
status trace_writer_add_code(trace_writer& writer, std::uint8_t code);
status trace_writer_add_codes(trace_writer& writer, std::span<const std::uint8_t> codes);
// Encodes and writes the open record.
status trace_writer_end_record(trace_writer& writer);

// Flushes and, for a writer that opened its file, closes it. Always leaves the writer closed;
// fails when a record is still open (it is not written) or anything could not be written.
status trace_writer_close(trace_writer& writer);

// For producers that compress on several threads and write in order: appends the whole
// encoded record (peer index, length, blocks) to `out`. Thread-safe. Every block is one zlib
// stream (made by fast_deflate) of at most 12000 codes that zlib's uncompress() reads; a record
// of length 0 gets one block of empty content. On failure `out` is left as it was.
status trace_encode_record(std::uint32_t peer_index, std::span<const std::uint8_t> codes,
                           std::vector<unsigned char>& out);

// Writes bytes made by trace_encode_record between two records.
status trace_writer_write_encoded(trace_writer& writer, std::span<const unsigned char> bytes);

}  // namespace redtrace
