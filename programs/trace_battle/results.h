// trace-battle's results on standard output: the table for people and the JSON object.
#pragma once

#include <span>
#include <string>

#include "battle/tournament.h"
#include "common/redcode_warrior.h"
#include "programs/battle_setup/load.h"
#include "programs/trace_battle/options.h"
#include "programs/trace_battle/run_record.h"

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

// One JSON object with "parameters", "warriors", "pairings" and "executed" (the instructions
// executed in all rounds), and a final newline. With a `record` (battle.json), "run" comes
// first and each warrior also has "trace" and "sha256".
std::string format_results_json(const battle_command& command, std::span<const redcode_warrior> warriors,
                                const tournament_result& result, const run_record* record = nullptr);

}  // namespace redtrace
