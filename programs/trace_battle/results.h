// trace-battle's results on standard output: the table for people and the JSON object.
#pragma once

#include <string>

#include "battle/tournament.h"
#include "programs/trace_battle/options.h"
#include "programs/trace_battle/run_record.h"

namespace redtrace {

// A warrior's name in the results: its file name without folder and extension.
std::string warrior_name(const std::string& file);

// The results table: one line per warrior in rank order, then one line per pairing.
std::string format_results_table(const battle_command& command, const tournament_result& result);

// One JSON object with "parameters", "warriors", "pairings" and "executed" (the instructions
// executed in all rounds), and a final newline. With a `record` (battle.json), "run" comes
// first and each warrior also has "trace" and "sha256".
std::string format_results_json(const battle_command& command, const tournament_result& result,
                                const run_record* record = nullptr);

}  // namespace redtrace
