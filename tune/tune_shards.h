// A tuning run split into shards: its identifier, a shard's CSV first line, and the shards' CSVs
// put back together into the whole run's.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/status.h"
#include "tune/variant_play.h"
#include "tune/variant_search.h"

namespace redtrace {

// What makes two tuning runs the same run: the battle's parameters, the search, its budget,
// the constants' ranges and the SHA-256 of the warrior's and each opponent's bytes, in order.
struct tune_run_identity {
    const tune_setup* setup = nullptr;
    tune_search search = tune_search::grid;
    std::uint64_t budget = 0;
    std::string warrior_sha256;
    std::vector<std::string> opponent_sha256;
};

// The SHA-256 (hex) of the identity's canonical text.
std::string tune_run_identifier(const tune_run_identity& identity);

// Whether variant `number` of the run (0-based, in the order played) belongs to shard K of M.
constexpr bool variant_in_shard(std::uint64_t number, std::uint64_t index, std::uint64_t count)
{
    return number % count == index;
}

// The whole run's CSV (and its checkpoint) begins with this line (before the header):
// "# warrior-tune run ID" and the CSV line end.
std::string tune_run_line(const std::string& identifier);

// The identifier of a tuning run's CSV, whole or a shard's: the ID of its first line. False when
// the text does not begin with "# warrior-tune run ID" and a space or the line end.
bool tune_csv_identifier(std::string_view text, std::string& identifier);

// A shard's CSV begins with this line (before the header):
// "# warrior-tune run ID shard K/M of N variants" and the CSV line end.
std::string tune_shard_line(const std::string& identifier, std::uint64_t index, std::uint64_t count,
                            std::uint64_t variants);

// The shards' CSVs (`names` for the messages, `texts` their bytes, in any order) checked to be
// the M shards of one run, each once, with the same header and each with its share of the N
// variants, and put together into the whole run's CSV in `out`: the header, then variant i from
// shard i mod M, after the run's line, as the whole run writes it. Fails with error_code::tune_shards naming the file.
status merge_tune_shards(std::span<const std::string> names, std::span<const std::string> texts, std::string& out);

}  // namespace redtrace
