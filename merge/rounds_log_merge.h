// The rounds log of a whole run from its shards' rounds logs.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "common/status.h"
#include "merge/shard_traces.h"

namespace redtrace {

// Reads each shard's rounds log (`shard_paths` by shard index, runrecord/rounds_log_format.h),
// which must hold, for each pairing of its shard in play order, `shape.rounds` lines and no
// more; hands `out` every line after the header in the whole run's order (shard_of_pairing).
// Fails with merge_read or merge_mismatch naming the file and line.
status merge_rounds_logs(const run_shape& shape, std::uint64_t pairings, std::span<const std::string> shard_paths,
                         const byte_sink& out);

// The same on logs already in memory (`texts`, named by `names` in messages).
status merge_rounds_log_texts(const run_shape& shape, std::uint64_t pairings, std::span<const std::string_view> texts,
                              std::span<const std::string> names, const byte_sink& out);

}  // namespace redtrace
