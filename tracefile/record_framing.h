// Finding a trace file's records without inflating their blocks: for copying them whole.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "common/status.h"

namespace redtrace {

// One record as it lies in the file: its bytes are offset .. offset + size, from its peer_index
// field up to the next record.
struct trace_record_span {
    std::uint32_t peer_index = 0;
    std::uint32_t record_length = 0;
    std::uint64_t offset = 0;
    std::uint64_t size = 0;
};

// Reads the warrior_index and the records of the trace file `bytes` (`name` for messages) as
// the trace writer frames them: a record of L codes holds ceil(L / 12000) blocks, and one when
// L is 0 (a zlib stream does not say its content size, so the split cannot be read otherwise).
// Each block's length must be at most 13213 and its data must start with a zlib header. The
// blocks are not inflated. Fails, naming the file and the offset, on trace_header_missing,
// trace_length_missing, trace_length_too_large, block_read_length, block_read_truncated or
// block_read_uncompress (no zlib header).
status trace_record_spans(std::span<const unsigned char> bytes, const std::string& name, std::uint32_t& warrior_index,
                          std::vector<trace_record_span>& records);

}  // namespace redtrace
