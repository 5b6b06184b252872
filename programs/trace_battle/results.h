// trace-battle's results on standard output: the table for people and the JSON object.
#pragma once

#include <span>
#include <string>

#include "battle/tournament.h"
#include "common/redcode_warrior.h"
#include "programs/battle_setup/load.h"
#include "programs/trace_battle/options.h"
#include "runrecord/run_record.h"

namespace redtrace {

// The results table: one line per warrior in rank order, then one line per pairing. `warriors`
// are those played, in the order of command.warrior_files.
std::string format_results_table(const battle_command& command, std::span<const redcode_warrior> warriors,
                                 const tournament_result& result);

// The results of a benchmark (--challenger): per challenger, one line per opponent with wins,
// losses and ties as percentages of the rounds and the score (3 x wins + ties) x 100 / rounds,
// then the average over the opponents.
std::string format_benchmark_table(const battle_command& command, std::span<const redcode_warrior> warriors,
                                   const tournament_result& result);

// The results as the run's record, without the files (`has_files` false): what --json prints
// and what battle.json completes.
run_record results_record(const battle_command& command, std::span<const redcode_warrior> warriors,
                          const tournament_result& result);

// Gives each warrior of `record` its start and listing (load-file lines of its instructions,
// with the source line each came from when it came from source) and, when the tournament was
// profiled, its profile.
void add_listings_and_profiles(run_record& record, std::span<const redcode_warrior> warriors,
                               const tournament_result& result, std::int64_t core_size);

}  // namespace redtrace
