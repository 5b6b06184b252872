// Reading trace files record by record, with every check that trace-report makes.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "common/status.h"
#include "tracefile/trace_format.h"

namespace redtrace {

// What is wrong with a trace file, and where.
struct trace_read_error {
    std::string file;  // the path given to trace_reader_open
    // A trace reader's code (x1-x11, trace_status_of gives the number) or a block reader's
    // (d1-d3, block_failure_code gives the name).
    error_code code = error_code::ok;
    int zlib_status = 0;       // d3: what zlib's uncompress() returned
    std::uint32_t first = 0;   // x7: position in the record; x11: bytes the blocks hold
    std::uint32_t second = 0;  // x7: the code; x11: record_length
    // Byte offset in the file where the fault lies: 0 for x3, x6 and x8; the peer_index field
    // for x1 and x9; the record_length field for x4 and x5; the first byte of the record (its
    // peer_index) for x7 and x11; the block's 8-byte length field for d1, d2 and d3.
    std::uint64_t offset = 0;
    std::uint64_t value = 0;  // x4: record_length; x8, x9: the index; d1, d2: the block's L
    int os_error = 0;         // x3, x1, x5: errno of the failed open or read, else 0
    // For a person: one line without the file name and without a newline, ending in the code
    // in parentheses (the list is in trace_error_message's comment).
    std::string message;
};

// The message of an error whose other fields are set; `warrior_count` is the reader's bound.
//   x3  "cannot open: No such file or directory (x3)"
//   x6  "no whole 4-byte warrior index (x6)"
//   x8  "warrior index 9 is not below the 4 trace files (x8)"
//   x1  "read error where a record may begin: Input/output error (x1)"
//   x9  "peer index 7 is not below the 4 trace files (x9)"
//   x5  "the file ends before a whole record length (x5)", or "no whole record length:
//       <reason> (x5)" after a read error
//   x4  "record length 80001 is above 80000 (x4)"
//   x11 "record at offset 4: its blocks hold 3 bytes, its length says 10 (x11)"
//   x7  "record at offset 4: execution code 151 at position 5 is above 150 (x7)"
//   d1  "block at offset 12: compressed length 20000 is above 13213 (d1)"
//   d2  "block at offset 12: the file ends inside its 100 bytes of compressed data (d2)"
//   d3  "block at offset 12: zlib: data error (d3)" (zlib's zError text)
std::string trace_error_message(const trace_read_error& error, std::uint32_t warrior_count);

// The error as a status: its code, and the message "<file>: <message>".
status trace_read_status(const trace_read_error& error);

// One record: valid until the next trace_reader_next, trace_reader_open or trace_reader_close.
struct trace_record {
    std::uint32_t peer_index = 0;
    std::span<const std::uint8_t> codes;  // record_length execution codes
    std::uint64_t offset = 0;             // offset in the file of its peer_index field
};

// The open file's buffered input and the block inflater (kept in the library).
struct trace_reader_source;
struct trace_reader_source_deleter {
    void operator()(trace_reader_source* source) const;
};

// One trace file being read. Its buffers (about 0.6 MiB) are allocated by the first open and
// kept for the next: reuse one reader for many files. One reader serves one thread at a time;
// readers share nothing.
struct trace_reader {
    std::string file;
    std::uint32_t warrior_count = 0;  // the bound of warrior_index and peer_index
    std::uint32_t warrior_index = 0;  // from the header, after a successful open
    // Whether trace_reader_next rejects a code of 151 or more (x7). A caller that meets every
    // code anyway may check them itself and turn this off.
    bool check_codes = true;
    std::uint64_t physical_bytes = 0;       // compressed lengths of the blocks read since the open
    std::uint64_t logical_bytes = 0;        // their content sizes
    std::optional<trace_read_error> error;  // set by the failing call; reading stops there

    std::unique_ptr<trace_reader_source, trace_reader_source_deleter> source;
    // Blocks are inflated straight behind the bytes already gathered, so there is room for one
    // largest block beyond MAX_RECORD_LENGTH; content past record_length goes to overflow.
    std::vector<unsigned char> record;
    std::vector<unsigned char> overflow;
    bool at_end = true;
};

// Opens `path` and reads its warrior_index, which must be below `warrior_count`. Fails with
// x3, x6 or x8 (reader.error holds the details); the file is then closed again.
status trace_reader_open(trace_reader& reader, const char* path, std::uint32_t warrior_count);

// Reads the next record. Returns true with `record` set; false at the clean end of the file
// (up to three stray bytes there are ignored) or after a failure, which sets reader.error
// (x1, x4, x5, x7, x9, x11, d1-d3). After false the file is closed.
bool trace_reader_next(trace_reader& reader, trace_record& record);

// Closes the file, if open. The buffers stay for the next open.
void trace_reader_close(trace_reader& reader);

}  // namespace redtrace
