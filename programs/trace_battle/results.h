// trace-battle's results on standard output: the table for people and the JSON object.
#pragma once

#include <string>

#include "battle/tournament.h"
#include "programs/trace_battle/options.h"

namespace redtrace {

// A warrior's name in the results: its file name without folder and extension.
std::string warrior_name(const std::string& file);

// The results table: one line per warrior in rank order, then one line per pairing.
std::string format_results_table(const battle_command& command, const tournament_result& result);

// The results of a benchmark (--challenger): per challenger, one line per opponent with wins,
// losses and ties as percentages of the rounds and the score (3 x wins + ties) x 100 / rounds,
// then the average over the opponents.
std::string format_benchmark_table(const battle_command& command, const tournament_result& result);

// One JSON object with "parameters", "warriors", "pairings" and "executed" (the instructions
// executed in all rounds), and a final newline.
std::string format_results_json(const battle_command& command, const tournament_result& result);

}  // namespace redtrace
