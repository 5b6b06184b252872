// A battle run's results as plain text.
#include "stats/results_text.h"

#include <algorithm>
#include <string>
#include <vector>

#include "common/terminal_text.h"
#include "common/utf8_text.h"
#include "stats/run_results.h"
#include "stats/text_summary.h"

namespace redtrace {

namespace {

// Lays out a run's results as aligned plain text. Every table is first collected as lines of
// finished strings and then handed to put_table, which can set the column widths only once it has
// all of them. write_results_text prepares the shortened names once, indexed by warrior, and
// shares them between the benchmark, the ranking and the matrix. Warriors are visited in the order
// of the results' lists, but cells and names are looked up by warrior index.
void put_padding(text_out& out, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i) {
        text_put(out, ' ');
    }
}

void put_left(text_out& out, std::string_view text, std::size_t width)
{
    text_put(out, text);
    const std::size_t shown = character_count(text);
    // The comparison must come before the subtraction, because the sizes are unsigned: a text of 9
    // characters in a width of 6 would otherwise ask for a huge padding instead of none.
    put_padding(out, shown < width ? width - shown : 0);
}

void put_right(text_out& out, std::string_view text, std::size_t width)
{
    const std::size_t shown = character_count(text);
    put_padding(out, shown < width ? width - shown : 0);
    text_put(out, text);
}

// Gives "-" where there is no percentage to show; otherwise, for example, 45 points in 20 rounds
// are 45 of 60, or 75%.
std::string percent_text(std::uint64_t score, std::uint64_t rounds)
{
    const std::optional<double> percent = score_percent(score, rounds);
    if (!percent) {
        return "-";
    }
    text_out text;
    text_put_fixed(text, *percent, RESULT_PERCENT_DECIMALS);
    return text.buffer;
}

// A table of right-aligned columns after a left-aligned first one; widths from the contents.
void put_table(text_out& out, const std::vector<std::vector<std::string>>& lines, std::size_t name_column)
{
    std::vector<std::size_t> widths;
    for (const auto& line : lines) {
        // Lines may differ in length. The list of widths only grows, and a new column starts at 0,
        // so a short line after a long one loses nothing.
        widths.resize(std::max(widths.size(), line.size()), 0);
        for (std::size_t c = 0; c < line.size(); ++c) {
            widths[c] = std::max(widths[c], character_count(line[c]));
        }
    }
    for (const auto& line : lines) {
        for (std::size_t c = 0; c < line.size(); ++c) {
            text_put(out, "  ");
            // name_column counts from 0 and need not be the first: it is 1 for the ranking and the
            // matrix, and 4 for the benchmark. It alone is left-aligned.
            if (c == name_column) {
                // The last column needs no padding after it.
                if (c + 1 == line.size()) {
                    text_put(out, line[c]);
                } else {
                    put_left(out, line[c], widths[c]);
                }
            } else {
                put_right(out, line[c], widths[c]);
            }
        }
        text_put(out, '\n');
    }
}

std::string fixed_text(double value)
{
    text_out text;
    text_put_fixed(text, value, RESULT_PERCENT_DECIMALS);
    return text.buffer;
}

std::vector<std::string> per_100_line(const per_100_rounds& line, const std::string& label)
{
    // The label goes last, at index 4, which is the name column put_benchmark passes to put_table.
    return {fixed_text(line.wins), fixed_text(line.losses), fixed_text(line.ties), fixed_text(line.score), label};
}

// Each challenger by rank against each opponent by index, then its average.
void put_benchmark(text_out& out, const run_results& results, const std::vector<std::string>& names)
{
    text_put(out, "\nbenchmark (per 100 rounds: wins, losses, ties, score of 300)\n");
    for (std::uint32_t c : results.rows) {
        text_put(out, "challenger " + std::to_string(results.rank[c]) + ". " + names[c] + "\n");
        std::vector<std::vector<std::string>> lines;
        lines.push_back({"wins", "losses", "ties", "score", "opponent"});
        for (std::uint32_t o : results.columns) {
            const score_cell& cell = results.matrix[c * results.warriors + o];
            // Opponents that were not met are left out, so a challenger's table may have fewer
            // lines than there are opponents.
            if (cell.rounds != 0) {
                lines.push_back(per_100_line(cell_per_100_rounds(cell), names[o]));
            }
        }
        // Added to the same lines, so the average shares the column widths of the opponents above
        // it.
        lines.push_back(per_100_line(challenger_average(results, c), "average"));
        put_table(out, lines, 4);
    }
}

}  // namespace

void write_results_text(text_out& out, const run_record& record)
{
    const run_results results = make_run_results(record);
    const std::size_t n = results.warriors;
    std::vector<std::string> names(n);
    for (std::size_t w = 0; w < n; ++w) {
        // printable runs before the shortening, so the limit applies to the text as it will be
        // shown.
        names[w] = shorten_text_keep_end(printable(record.warriors[w].name), SUMMARY_LABEL_WIDTH, "...");
    }

    if (results.benchmark) {
        put_benchmark(out, results, names);
    }
    text_put(out, results.benchmark ? "\nresults (the challengers ranked among themselves, then the opponents)\n"
                                    : "\nresults\n");
    std::vector<std::vector<std::string>> lines;
    lines.push_back({"rank", "warrior", "wins", "losses", "ties", "score", "% of max"});
    for (std::uint32_t w : results.ranked) {
        const run_warrior& warrior = record.warriors[w];
        lines.push_back({results.rank[w] == 0 ? "-" : std::to_string(results.rank[w]), names[w],
                         std::to_string(warrior.totals.wins), std::to_string(warrior.totals.losses),
                         std::to_string(warrior.totals.ties), std::to_string(warrior.totals.score),
                         percent_text(warrior.totals.score, results.rounds[w])});
    }
    put_table(out, lines, 1);

    if (results.benchmark) {
        text_put(out,
                 "\nscore matrix (% of 3 x the rounds between row and column; rows: the challengers by rank, "
                 "columns: the opponents, numbered as below)\n");
        // The vector is reused for each table and has to be emptied first, or the ranking would be
        // printed again.
        lines.clear();
        for (std::size_t k = 0; k < results.columns.size(); ++k) {
            // These numbers are the places in results.columns, the same k + 1 that heads the
            // matrix columns below.
            lines.push_back({std::to_string(k + 1), names[results.columns[k]]});
        }
        put_table(out, lines, 1);
        text_put(out, "\n");
    } else {
        text_put(out, "\nscore matrix (% of 3 x the rounds between row and column; rows and columns by rank)\n");
    }
    lines.clear();
    // Two empty headings stand over the row's number and name, so the third opponent's heading
    // lands at index 4, above its cells.
    std::vector<std::string> header{"", ""};
    for (std::size_t k = 0; k < results.columns.size(); ++k) {
        header.push_back(std::to_string(k + 1));
    }
    lines.push_back(header);
    for (std::size_t k = 0; k < results.rows.size(); ++k) {
        const std::uint32_t row = results.rows[k];
        // The number is the row's place in results.rows, not a lookup in results.rank.
        std::vector<std::string> line{std::to_string(k + 1), names[row]};
        for (std::uint32_t column : results.columns) {
            const score_cell& cell = results.matrix[row * n + column];
            line.push_back(percent_text(cell.score, cell.rounds));
        }
        lines.push_back(line);
    }
    put_table(out, lines, 1);
}

}  // namespace redtrace
