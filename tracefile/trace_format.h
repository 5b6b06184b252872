// Constants of the trace file format and the statuses of reading it.
//
// A trace file is a 4-byte little-endian warrior_index followed by records up to the end of
// the file. A record is a 4-byte peer_index, a 4-byte record_length (at most 80000), then
// compressed blocks whose contents together hold exactly record_length execution codes.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/error_code.h"

namespace redtrace {

constexpr std::size_t TRACE_FIELD_SIZE = 4;         // width of warrior_index, peer_index, record_length
constexpr std::uint32_t MAX_RECORD_LENGTH = 80000;  // most execution codes in one record

// Statuses of reading a trace file; trace-report prints each non-zero one on standard output.
enum trace_status : int {
    TRACE_OK = 0,
    TRACE_READ_ERROR = 1,            // "x1": a read error where a record may begin
    TRACE_CANNOT_OPEN = 3,           // "%s: x3\n"
    TRACE_LENGTH_TOO_LARGE = 4,      // "x4": record_length above MAX_RECORD_LENGTH
    TRACE_LENGTH_MISSING = 5,        // "x5": no whole record_length after a peer_index
    TRACE_HEADER_MISSING = 6,        // "x6": no whole warrior_index
    TRACE_BAD_CODE = 7,              // "%i = %i x7": an execution code of 151 or more
    TRACE_WARRIOR_OUT_OF_RANGE = 8,  // "x8": warrior_index not below the number of warriors
    TRACE_PEER_OUT_OF_RANGE = 9,     // "x9": peer_index not below the number of warriors
    TRACE_LENGTH_MISMATCH = 11,      // "read: %u != %u: x11": blocks hold another number of bytes
};

// The trace status of a trace reader's error code; TRACE_OK for any other code.
constexpr trace_status trace_status_of(error_code code)
{
    switch (code) {
    case error_code::trace_read_failed: return TRACE_READ_ERROR;
    case error_code::trace_cannot_open: return TRACE_CANNOT_OPEN;
    case error_code::trace_length_too_large: return TRACE_LENGTH_TOO_LARGE;
    case error_code::trace_length_missing:
    case error_code::trace_length_unreadable: return TRACE_LENGTH_MISSING;
    case error_code::trace_header_missing: return TRACE_HEADER_MISSING;
    case error_code::trace_bad_code: return TRACE_BAD_CODE;
    case error_code::trace_warrior_out_of_range: return TRACE_WARRIOR_OUT_OF_RANGE;
    case error_code::trace_peer_out_of_range: return TRACE_PEER_OUT_OF_RANGE;
    case error_code::trace_length_mismatch: return TRACE_LENGTH_MISMATCH;
    default: return TRACE_OK;
    }
}

}  // namespace redtrace
