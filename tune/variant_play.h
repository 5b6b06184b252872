// A variant of a warrior: assembled with its constants set, played in benchmark mode against
// every opponent, and scored.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "assembler/constant_definition.h"
#include "common/battle_parameters.h"
#include "common/redcode_warrior.h"
#include "common/status.h"
#include "tune/tuned_constant.h"

namespace redtrace {

// What a tuning run plays: the parameters and the opponents, the same for every variant.
struct tune_setup {
    battle_parameters parameters;  // checked
    std::string source;            // the tuned warrior's text
    std::string file_name;         // prefixes the assembler's messages
    std::vector<tuned_constant> constants;
    std::vector<redcode_warrior> opponents;  // checked for the battle
};

// One variant's outcome. Scores are benchmark scores, (3 wins + ties) * 100 / rounds.
struct variant_result {
    variant_values values;
    bool assembled = false;
    std::string message;  // why the variant was skipped: the assembler's or the length check's message
    std::uint64_t wins = 0;
    std::uint64_t losses = 0;
    std::uint64_t ties = 0;
    std::vector<std::uint64_t> opponent_points;  // 3 wins + ties against each opponent
};

// The mean of the opponents' scores (every opponent plays the same rounds), and its standard
// error over the rounds' scores (300, 100 or 0 each); 0 for a variant that did not assemble.
double variant_score(const variant_result& r);
double variant_standard_error(const variant_result& r);
double opponent_score(const variant_result& r, std::size_t opponent, std::int64_t rounds);

// Assembles the variant with `values` as given constants (the assembler sees WARRIORS as 2, as in
// a battle) and checks it for the battle: a failure's status carries the message.
status assemble_variant(const tune_setup& setup, const variant_values& values, redcode_warrior& out);

// Assembles each variant in order on this thread (assembly is cheap beside play), then plays
// those that assembled on `threads` worker threads: against opponent k the variant is
// warrior 0 and the opponent warrior k + 1 of pairing k, as trace-battle numbers the pairings of
// one challenger, so a variant's rounds are those of `trace-battle --challenger`. The results
// do not depend on `threads`. `done`, when given, is called on this thread as variants finish,
// with how many have, the indexes of those finished since its last call (in the order they
// finished; those that did not assemble come first) and the results, of which only those of the
// finished variants may be read then (workers are still writing the others).
using variants_done = void (*)(void* context, std::size_t finished, std::span<const std::size_t> newly,
                               std::span<const variant_result> results);
std::vector<variant_result> play_variants(const tune_setup& setup, std::span<const variant_values> variants,
                                          unsigned threads, variants_done done = nullptr, void* context = nullptr);

}  // namespace redtrace
