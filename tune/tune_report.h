// What a tuning run reports: the variants ranked, the best ten as text, every variant as CSV.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <vector>

#include "tune/variant_play.h"

namespace redtrace {

// A tuning run's variants in the order played and, after --confirm, the confirmation of each
// variant played again (an entry with no values for the others; empty without --confirm).
struct tune_results {
    std::vector<variant_result> variants;
    std::vector<variant_result> confirmations;
};

// Indexes of `results` from best to worst: the variants that assembled by score, higher first,
// then by standard error, smaller first, then in the order played; those that did not assemble
// last, in the order played.
std::vector<std::size_t> rank_variants(std::span<const variant_result> results);

// `ranked` with the confirmed variants first, by their confirmation's score, higher first (then
// as ranked), and the others after them as ranked.
std::vector<std::size_t> rank_confirmed(const tune_results& results, std::span<const std::size_t> ranked);

// The first `count` of `ranked` as a table: rank, score, standard error, wins, losses, ties, the
// confirmation's score and standard error after --confirm, and the constants' values; then how
// many variants were played and how many did not assemble.
std::string format_top_variants(const tune_setup& setup, const tune_results& results,
                                std::span<const std::size_t> ranked, std::size_t count);

// One CSV line per variant in the order played after a header: the constants, score,
// std_error, wins, losses, ties, one score column per opponent (named by `opponent_names`), and
// message (why a variant was skipped; its other fields after the constants are then empty), and
// after --confirm confirm_score and confirm_std_error (empty for a variant not played again).
std::string format_tune_csv(const tune_setup& setup, std::span<const std::string> opponent_names,
                            const tune_results& results);

// The CSV's header line, and one variant's line (`confirmation` its confirmation or null;
// `confirming` whether the confirmation's columns are there), each with its line end.
std::string format_tune_csv_header(const tune_setup& setup, std::span<const std::string> opponent_names,
                                   bool confirming);
std::string format_tune_csv_row(const tune_setup& setup, std::size_t opponents, const variant_result& r,
                                const variant_result* confirmation, bool confirming);

// A score or standard error as the outputs write it: two decimals.
std::string format_score(double value);

}  // namespace redtrace
