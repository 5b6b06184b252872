// One warrior's trace from the trace files of a run's shards: the records moved back into play order.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "common/run_shape.h"
#include "common/status.h"

namespace redtrace {

// Receives the merged records' bytes, in order, in pieces.
using byte_sink = std::function<status(std::span<const unsigned char> bytes)>;

// Reads warrior `warrior`'s trace file in each shard (`shard_paths` by shard index, one per
// shard) and hands `out` the records, without the header, as the whole run's trace file holds
// them: the warrior meets its peers in rising order of their index, each in one pairing of
// `rounds` records, so the records are sorted by peer index, each pairing's kept together and in
// order. The bytes are copied, never inflated. Fails with merge_read (a file cannot be read),
// the framing's codes (tracefile/record_framing.h), or merge_trace when a file's header names
// another warrior or its records are not exactly those of the pairings of its shard: every
// message names the file.
status merge_warrior_trace(const run_shape& shape, std::uint32_t warrior, std::span<const std::string> shard_paths,
                           const byte_sink& out);

}  // namespace redtrace
