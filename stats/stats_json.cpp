// The tallies of a run as one JSON document.
#include "stats/stats_json.h"

#include "common/json_writer.h"
#include "stats/opcode_counts.h"
#include "stats/run_results.h"

namespace redtrace {

namespace {

// Text from outside the code, such as names, authors and paths, goes through here to be escaped;
// fixed text is written with text_put.
void put_string(text_out& out, std::string_view text)
{
    json_put_string(out.buffer, text);
}

// Writes the name as it is, without escaping, so it must hold no quote, backslash or control
// character. The separating comma is left to the caller.
void put_member(text_out& out, std::string_view name)
{
    text_put(out, '"');
    text_put(out, name);
    text_put(out, "\": ");
}

// One function serves both counters: the member pointer selects djn_f or mov_i from each cell.
// Zero cells are written too, so every row has n numbers and a position gives the peer's index.
void put_matrix(text_out& out, const trace_run& run, std::uint64_t pair_cell::*counter)
{
    std::size_t n = run.warrior_count;
    text_put(out, '[');
    for (std::size_t r = 0; r < n; ++r) {
        text_put(out, r == 0 ? "\n    [" : ",\n    [");
        const pair_cell* cells = run.pair_matrix.data() + r * n;
        for (std::size_t c = 0; c < n; ++c) {
            if (c != 0) {
                text_put(out, ',');
            }
            text_put_decimal(out, cells[c].*counter);
        }
        text_put(out, ']');
    }
    // Without warriors no row has opened a new line, so the bracket closes directly and the result
    // is a plain [].
    text_put(out, n == 0 ? "]" : "\n  ]");
}

// Zero rounds give null, which keeps "did not meet" apart from a score of 0.0 and holds the
// element's place in a matrix row.
void put_percent(text_out& out, std::uint64_t score, std::uint64_t rounds)
{
    const std::optional<double> percent = score_percent(score, rounds);
    if (percent) {
        text_put_fixed(out, *percent, RESULT_PERCENT_DECIMALS);
    } else {
        text_put(out, "null");
    }
}

void put_indices(text_out& out, const std::vector<std::uint32_t>& indices)
{
    text_put(out, '[');
    for (std::size_t k = 0; k < indices.size(); ++k) {
        if (k != 0) {
            text_put(out, ", ");
        }
        text_put_decimal(out, indices[k]);
    }
    text_put(out, ']');
}

// Each member brings its own leading comma, so the caller must already have written a member into
// the open object.
void put_line(text_out& out, const per_100_rounds& line)
{
    const std::pair<std::string_view, double> values[] = {
        {"wins", line.wins}, {"losses", line.losses}, {"ties", line.ties}, {"score", line.score}};
    for (const auto& [name, value] : values) {
        text_put(out, ", ");
        put_member(out, name);
        text_put_fixed(out, value, RESULT_PERCENT_DECIMALS);
    }
}

// "benchmark": the challengers and opponents by index, each challenger's line against each
// opponent it met and its average, per 100 rounds.
void put_benchmark(text_out& out, const run_results& results, const std::vector<std::uint32_t>& challengers,
                   const std::vector<std::uint32_t>& opponents)
{
    put_member(out, "benchmark");
    text_put(out, "{\n      ");
    put_member(out, "challengers");
    put_indices(out, challengers);
    text_put(out, ",\n      ");
    put_member(out, "opponents");
    put_indices(out, opponents);
    text_put(out, ",\n      ");
    put_member(out, "table");
    text_put(out, '[');
    for (std::size_t k = 0; k < challengers.size(); ++k) {
        // A challenger's row is opened even if it met nobody and stays [], so position k of the
        // table belongs to challengers[k].
        text_put(out, k == 0 ? "\n        [" : ",\n        [");
        // The loop position cannot decide on the comma, since the first opponents may be skipped
        // as not met; the flag turns false at the first object written.
        bool first = true;
        for (std::uint32_t o : opponents) {
            const score_cell& cell = results.matrix[challengers[k] * results.warriors + o];
            // Because such opponents are left out, a place within the row does not identify the
            // opponent. Each object therefore carries its index.
            if (cell.rounds == 0) {
                continue;
            }
            text_put(out, first ? "{" : ", {");
            first = false;
            put_member(out, "opponent");
            text_put_decimal(out, o);
            text_put(out, ", ");
            put_member(out, "rounds");
            text_put_decimal(out, cell.rounds);
            put_line(out, cell_per_100_rounds(cell));
            text_put(out, '}');
        }
        text_put(out, ']');
    }
    text_put(out, challengers.empty() ? "],\n      " : "\n      ],\n      ");
    put_member(out, "average");
    text_put(out, '[');
    // Has an entry for each challenger, including one that met nobody, whose values are then all
    // zero.
    for (std::size_t k = 0; k < challengers.size(); ++k) {
        text_put(out, k == 0 ? "{" : ", {");
        put_member(out, "challenger");
        text_put_decimal(out, challengers[k]);
        put_line(out, challenger_average(results, challengers[k]));
        text_put(out, '}');
    }
    // Ends with a comma and the indent of the next member, so another member has to follow;
    // put_results writes the matrices after it.
    text_put(out, "]\n    },\n    ");
}

// Computes ranks, rounds and cells once and shares them among the members below. It writes the
// member without a comma in front, which write_stats_json supplies.
void put_results(text_out& out, const run_record& record)
{
    const run_results results = make_run_results(record);
    const std::size_t n = results.warriors;
    put_member(out, "results");
    text_put(out, "{\n    ");
    put_member(out, "run");
    // The id is written just when has_files is set; otherwise the member stays, as null.
    if (record.has_files) {
        put_string(out, record.run);
    } else {
        text_put(out, "null");
    }
    text_put(out, ",\n    ");
    put_member(out, "warriors");
    text_put(out, '[');
    // Goes by index, not by rank, so an index in "ranked" or in the benchmark's lists is also a
    // position in this array.
    for (std::size_t w = 0; w < n; ++w) {
        const run_warrior& warrior = record.warriors[w];
        text_put(out, w == 0 ? "\n      {" : ",\n      {");
        put_member(out, "name");
        put_string(out, warrior.name);
        text_put(out, ", ");
        put_member(out, "author");
        if (warrior.has_author) {
            put_string(out, warrior.author);
        } else {
            text_put(out, "null");
        }
        text_put(out, ", ");
        put_member(out, "file");
        put_string(out, warrior.file);
        text_put(out, ", ");
        put_member(out, "rank");
        if (results.rank[w] == 0) {
            text_put(out, "null");  // a benchmark's opponent
        } else {
            text_put_decimal(out, results.rank[w]);
        }
        // Wins, losses, ties and score are the record's totals, while rounds is the sum
        // make_run_results took from the pairings; the percentage below combines the two sources.
        const std::pair<std::string_view, std::uint64_t> counts[] = {
            {"wins", warrior.totals.wins},   {"losses", warrior.totals.losses}, {"ties", warrior.totals.ties},
            {"score", warrior.totals.score}, {"rounds", results.rounds[w]},
        };
        for (const auto& [name, value] : counts) {
            text_put(out, ", ");
            put_member(out, name);
            text_put_decimal(out, value);
        }
        text_put(out, ", ");
        put_member(out, "percent");
        put_percent(out, warrior.totals.score, results.rounds[w]);
        text_put(out, '}');
    }
    text_put(out, n == 0 ? "],\n    " : "\n    ],\n    ");
    put_member(out, "ranked");
    // For a benchmark `ranked` also lists the opponents at its end; `rows` holds the challengers
    // alone, in the same order.
    put_indices(out, results.benchmark ? results.rows : results.ranked);
    text_put(out, ",\n    ");
    // By index: every warrior, or a benchmark's challengers as rows and opponents as columns.
    std::vector<std::uint32_t> rows(n);
    // Builds fresh index lists instead of taking results.rows and results.columns, whose ranked
    // parts are in rank order and would rearrange the matrix.
    for (std::size_t k = 0; k < n; ++k) {
        rows[k] = static_cast<std::uint32_t>(k);
    }
    std::vector<std::uint32_t> columns = rows;
    if (results.benchmark) {
        // Splits the indices at the number of challengers: with 5 warriors and 2 challengers, rows
        // become 0, 1 and columns 2, 3, 4. The copy into `columns` has to come before this cut.
        rows.resize(results.rows.size());
        columns.erase(columns.begin(), columns.begin() + static_cast<std::ptrdiff_t>(results.rows.size()));
        put_benchmark(out, results, rows, columns);
    }
    // Two passes over the same rows and columns, first percentages, then rounds, so that both
    // matrices have the same shape and a cell can be looked up in each at the same place.
    for (int part = 0; part < 2; ++part) {
        put_member(out, part == 0 ? "matrix" : "matrix_rounds");
        text_put(out, '[');
        for (std::size_t r = 0; r < rows.size(); ++r) {
            text_put(out, r == 0 ? "\n      [" : ",\n      [");
            for (std::size_t c = 0; c < columns.size(); ++c) {
                if (c != 0) {
                    text_put(out, ',');
                }
                // The stored matrix is n x n even for a benchmark, so the shown position is
                // translated back to warrior indices and multiplied by n, not by the number of
                // columns shown.
                const score_cell& cell = results.matrix[rows[r] * n + columns[c]];
                if (part == 0) {
                    put_percent(out, cell.score, cell.rounds);
                } else {
                    text_put_decimal(out, cell.rounds);
                }
            }
            text_put(out, ']');
        }
        text_put(out, rows.empty() ? "]" : "\n    ]");
        // The second pass also closes the "results" object, so a member added to it must go before
        // this loop.
        text_put(out, part == 0 ? ",\n    " : "\n  }");
    }
}

}  // namespace

// Writes the members in a fixed order, each ending with the comma for the next, up to
// logical_bytes, which has none because the results may or may not follow.
void write_stats_json(text_out& out, const trace_run& run, std::span<const char* const> paths,
                      const std::vector<warrior_row>& rows, const run_record* record)
{
    text_put(out, "{\n  ");
    put_member(out, "warriors");
    text_put(out, '[');
    for (std::size_t r = 0; r < rows.size(); ++r) {
        text_put(out, r == 0 ? "\n    {" : ",\n    {");
        put_member(out, "index");
        text_put_decimal(out, rows[r].index);
        text_put(out, ", ");
        put_member(out, "files");
        text_put(out, '[');
        for (std::size_t f = 0; f < rows[r].files.size(); ++f) {
            if (f != 0) {
                text_put(out, ", ");
            }
            // A row stores its files as positions in `paths`, so `paths` must be the list the rows
            // were built from, in the same order.
            put_string(out, paths[rows[r].files[f]]);
        }
        text_put(out, "]}");
    }
    text_put(out, rows.empty() ? "],\n  " : "\n  ],\n  ");

    put_member(out, "files");
    text_put(out, '[');
    // Entry i of both lists stands for the same argument; the loop stops at the shorter one so
    // that neither is read past its end.
    for (std::size_t i = 0; i < run.files.size() && i < paths.size(); ++i) {
        text_put(out, i == 0 ? "\n    {" : ",\n    {");
        put_member(out, "path");
        put_string(out, paths[i]);
        text_put(out, ", ");
        put_member(out, "warrior_index");
        text_put_decimal(out, run.files[i].warrior_index);
        text_put(out, ", ");
        put_member(out, "instruction_count");
        text_put_decimal(out, run.files[i].instruction_count);
        text_put(out, '}');
    }
    text_put(out, run.files.empty() ? "],\n  " : "\n  ],\n  ");

    put_member(out, "histogram");
    text_put(out, '{');
    for (const opcode_count& entry : named_opcode_counts(run)) {
        text_put(out, "\n    ");
        put_member(out, entry.name);
        text_put_decimal(out, entry.count);
        // A comma after every entry is valid because "unnamed" always follows, even when its count
        // is 0. The CSV table, by contrast, drops a zero count.
        text_put(out, ',');
    }
    text_put(out, "\n    ");
    put_member(out, "unnamed");
    text_put_decimal(out, unnamed_count(run));
    text_put(out, "\n  },\n  ");

    put_member(out, "pair_matrix");
    text_put(out, "{\n  ");
    put_member(out, "djn_f");
    put_matrix(out, run, &pair_cell::djn_f);
    text_put(out, ",\n  ");
    put_member(out, "mov_i");
    put_matrix(out, run, &pair_cell::mov_i);
    text_put(out, "\n  },\n  ");

    put_member(out, "instruction_count");
    text_put_decimal(out, run.instruction_count);
    text_put(out, ",\n  ");
    put_member(out, "checksum");
    text_put_decimal(out, run.checksum);
    text_put(out, ",\n  ");
    put_member(out, "physical_bytes");
    text_put_decimal(out, run.physical_bytes);
    text_put(out, ",\n  ");
    put_member(out, "logical_bytes");
    text_put_decimal(out, run.logical_bytes);
    // The comma is written together with the results, so a document without a record does not end
    // in a dangling one.
    if (record != nullptr) {
        text_put(out, ",\n  ");
        put_results(out, *record);
    }
    text_put(out, "\n}\n");
}

}  // namespace redtrace
