// The ranking of a tuning run's variants and its text and CSV.
#include "tune/tune_report.h"

#include <algorithm>
#include <cstdio>

#include "common/csv_writer.h"

namespace redtrace {

// Ranks variants and writes them as a text table and as CSV. The rankings are lists of indexes, so
// the same index finds a variant and its confirmation, and the results themselves stay in the
// order played. Both outputs write scores through this function, and read_held_variants compares
// CSV fields with its text, so a change to the decimals also changes which files can be read back.
// The CSV header and its rows are made separately and line up only when given the same opponent
// count and the same `confirming`.
std::string format_score(double value)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.2f", value);
    return text;
}

std::vector<std::size_t> rank_variants(std::span<const variant_result> results)
{
    std::vector<std::size_t> order(results.size());
    for (std::size_t k = 0; k < order.size(); ++k) {
        order[k] = k;
    }
    // The sort must be stable: variants that compare equal keep their index order, which is the
    // order played.
    std::stable_sort(order.begin(), order.end(), [&](std::size_t x, std::size_t y) {
        const variant_result& a = results[x];
        const variant_result& b = results[y];
        // When just one of the two assembled, this is true exactly if it is `a`, which puts it
        // first.
        if (a.assembled != b.assembled) {
            return a.assembled;
        }
        // Two variants that did not assemble count as equal, so their scores are never asked for.
        if (!a.assembled) {
            return false;
        }
        // Scores are compared unrounded: 150.004 ranks before 150.001 although both print as
        // 150.00.
        if (variant_score(a) != variant_score(b)) {
            return variant_score(a) > variant_score(b);
        }
        return variant_standard_error(a) < variant_standard_error(b);
    });
    return order;
}

namespace {

// The size test comes first because `confirmations` is empty in a run without --confirm; an entry
// without values stands for a variant not played again.
bool is_confirmed(const tune_results& results, std::size_t k)
{
    return k < results.confirmations.size() && !results.confirmations[k].values.empty();
}

}  // namespace

// Splits first and sorts only the confirmed part. With `ranked` 4, 0, 2 and confirmation scores of
// 140 for 0 and 155 for 2, the result is 2, 0, 4, even if 4 scored best in the first play.
std::vector<std::size_t> rank_confirmed(const tune_results& results, std::span<const std::size_t> ranked)
{
    std::vector<std::size_t> confirmed;
    std::vector<std::size_t> others;
    for (std::size_t k : ranked) {
        (is_confirmed(results, k) ? confirmed : others).push_back(k);
    }
    std::stable_sort(confirmed.begin(), confirmed.end(), [&](std::size_t x, std::size_t y) {
        return variant_score(results.confirmations[x]) > variant_score(results.confirmations[y]);
    });
    confirmed.insert(confirmed.end(), others.begin(), others.end());
    return confirmed;
}

std::string format_top_variants(const tune_setup& setup, const tune_results& all, std::span<const std::size_t> ranked,
                                std::size_t count)
{
    const std::span<const variant_result> results = all.variants;
    // Decided once for the whole run, so the heading and each row have the same columns even when
    // only some variants were confirmed.
    const bool confirming = !all.confirmations.empty();
    std::string out = confirming ? "rank   score  error    wins  losses    ties  confirm  error  constants\n"
                                 : "rank   score  error    wins  losses    ties  constants\n";
    // Counted over all results, since the table stops at `count` rows and before the first failed
    // variant.
    std::size_t skipped = 0;
    for (const variant_result& r : results) {
        skipped += r.assembled ? 0 : 1;
    }
    for (std::size_t k = 0; k < ranked.size() && k < count; ++k) {
        const variant_result& r = results[ranked[k]];
        // Relies on `ranked` having the failed variants last; one placed higher would cut off the
        // rows below it.
        if (!r.assembled) {
            break;
        }
        char line[160];
        std::snprintf(line, sizeof line, "%4zu %7s %6s %7llu %7llu %7llu ", k + 1,
                      format_score(variant_score(r)).c_str(), format_score(variant_standard_error(r)).c_str(),
                      static_cast<unsigned long long>(r.wins), static_cast<unsigned long long>(r.losses),
                      static_cast<unsigned long long>(r.ties));
        out += line;
        if (confirming && is_confirmed(all, ranked[k])) {
            const variant_result& c = all.confirmations[ranked[k]];
            std::snprintf(line, sizeof line, "%8s %6s ", format_score(variant_score(c)).c_str(),
                          format_score(variant_standard_error(c)).c_str());
            out += line;
        } else if (confirming) {
            // Fills the same 16 characters as "%8s %6s " above, so the constants stay in line.
            out += "       -      - ";
        }
        for (std::size_t c = 0; c < setup.constants.size(); ++c) {
            out += " " + setup.constants[c].name + "=" + std::to_string(r.values[c]);
        }
        out += '\n';
    }
    out += "\n" + std::to_string(results.size()) + " variants played against " +
           std::to_string(setup.opponents.size()) + (setup.opponents.size() == 1 ? " opponent" : " opponents");
    if (skipped != 0) {
        out += ", " + std::to_string(skipped) + " skipped (did not assemble)";
    }
    out += "\n";
    return out;
}

// With two constants and three opponents the header has 2 + 5 + 3 + 1 = 11 columns, or 13 when
// confirming; read_held_variants checks for these counts.
std::string format_tune_csv_header(const tune_setup& setup, std::span<const std::string> opponent_names,
                                   bool confirming)
{
    std::string out;
    for (const tuned_constant& c : setup.constants) {
        csv_put_field(out, c.name);
        out += ',';
    }
    out += "score,std_error,wins,losses,ties";
    for (const std::string& name : opponent_names) {
        out += ',';
        csv_put_field(out, name);
    }
    out += ",message";
    if (confirming) {
        out += ",confirm_score,confirm_std_error";
    }
    out += CSV_LINE_END;
    return out;
}

std::string format_tune_csv_row(const tune_setup& setup, std::size_t opponents, const variant_result& r,
                                const variant_result* confirmation, bool confirming)
{
    std::string out;
    for (std::int64_t value : r.values) {
        out += std::to_string(value) + ",";
    }
    if (r.assembled) {
        out += format_score(variant_score(r)) + "," + format_score(variant_standard_error(r)) + ",";
        csv_put_unsigned(out, r.wins);
        out += ',';
        csv_put_unsigned(out, r.losses);
        out += ',';
        csv_put_unsigned(out, r.ties);
        for (std::size_t k = 0; k < opponents; ++k) {
            out += "," + format_score(opponent_score(r, k, setup.parameters.rounds));
        }
        // Opens the message field and leaves it empty, as read_variant requires for a variant with
        // a score.
        out += ',';
    } else {
        // The commas stand for empty fields from score to the last opponent: with two opponents, 4
        // + 2 + 1 = 7 commas close seven fields, and the message follows as the eighth.
        out += ",,,,";
        out += std::string(opponents, ',');
        out += ',';
        csv_put_field(out, r.message);
    }
    if (confirmation != nullptr) {
        out += "," + format_score(variant_score(*confirmation)) + "," +
               format_score(variant_standard_error(*confirmation));
    } else if (confirming) {
        // Two empty fields keep the row as long as the header; a shorter row would be refused when
        // the file is read back.
        out += ",,";
    }
    out += CSV_LINE_END;
    return out;
}

std::string format_tune_csv(const tune_setup& setup, std::span<const std::string> opponent_names,
                            const tune_results& all)
{
    const bool confirming = !all.confirmations.empty();
    std::string out = format_tune_csv_header(setup, opponent_names, confirming);
    for (std::size_t v = 0; v < all.variants.size(); ++v) {
        // A null confirmation with `confirming` set gives the empty columns; a confirmation is
        // passed only when the header has them too.
        out += format_tune_csv_row(setup, opponent_names.size(), all.variants[v],
                                   is_confirmed(all, v) ? &all.confirmations[v] : nullptr, confirming);
    }
    return out;
}

}  // namespace redtrace
