// The records (battle.json) of a run's shards: checked to be the M shards of one run, merged into the whole run's.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <vector>

#include "common/status.h"
#include "runrecord/run_record.h"

namespace redtrace {

// Checks that `records` (read from the folders `names`, in the order given) are the shards of
// one run, each exactly once: every record has its files (`run`, traces, digests), its `run` is
// its own identifier, and all have the same parameters, mode and warriors' SHA-256 (hence the
// same `run`) and the same number of shards M; every shard index 0 .. M - 1 comes once; each
// holds its shard's pairings in play order. A record without a shard is the one shard of 1.
// Fills `by_index` with the position in `records` of shard 0, 1, ... Fails with
// error_code::merge_mismatch, the message naming the folder.
status order_shards(std::span<const run_record> records, std::span<const std::string> names,
                    std::vector<std::size_t>& by_index);

// The record the whole run would have written with --out `out`, from records that
// order_shards accepted: the warriors' names, traces and listings of shard 0, the totals summed
// over every pairing, the pairings in play order, the executed instructions and the profiles
// summed.
run_record merge_run_records(std::span<const run_record> records, std::span<const std::size_t> by_index,
                             const std::string& out);

}  // namespace redtrace
