// The tallies of a run as one JSON document.
#include "stats/stats_json.h"

#include "common/json_writer.h"
#include "stats/opcode_counts.h"
#include "stats/run_results.h"

namespace redtrace {

namespace {

void put_string(text_out& out, std::string_view text)
{
    json_put_string(out.buffer, text);
}

void put_member(text_out& out, std::string_view name)
{
    text_put(out, '"');
    text_put(out, name);
    text_put(out, "\": ");
}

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
    text_put(out, n == 0 ? "]" : "\n  ]");
}

void put_percent(text_out& out, std::uint64_t score, std::uint64_t rounds)
{
    const std::optional<double> percent = score_percent(score, rounds);
    if (percent) {
        text_put_fixed(out, *percent, RESULT_PERCENT_DECIMALS);
    } else {
        text_put(out, "null");
    }
}

void put_results(text_out& out, const run_record& record)
{
    const run_results results = make_run_results(record);
    const std::size_t n = results.warriors;
    put_member(out, "results");
    text_put(out, "{\n    ");
    put_member(out, "run");
    if (record.has_files) {
        put_string(out, record.run);
    } else {
        text_put(out, "null");
    }
    text_put(out, ",\n    ");
    put_member(out, "warriors");
    text_put(out, '[');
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
        const std::pair<std::string_view, std::uint64_t> counts[] = {
            {"rank", results.rank[w]},     {"wins", warrior.totals.wins},   {"losses", warrior.totals.losses},
            {"ties", warrior.totals.ties}, {"score", warrior.totals.score}, {"rounds", results.rounds[w]},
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
    text_put(out, '[');
    for (std::size_t k = 0; k < n; ++k) {
        if (k != 0) {
            text_put(out, ", ");
        }
        text_put_decimal(out, results.ranked[k]);
    }
    text_put(out, "],\n    ");
    for (int part = 0; part < 2; ++part) {
        put_member(out, part == 0 ? "matrix" : "matrix_rounds");
        text_put(out, '[');
        for (std::size_t r = 0; r < n; ++r) {
            text_put(out, r == 0 ? "\n      [" : ",\n      [");
            for (std::size_t c = 0; c < n; ++c) {
                if (c != 0) {
                    text_put(out, ',');
                }
                const score_cell& cell = results.matrix[r * n + c];
                if (part == 0) {
                    put_percent(out, cell.score, cell.rounds);
                } else {
                    text_put_decimal(out, cell.rounds);
                }
            }
            text_put(out, ']');
        }
        text_put(out, n == 0 ? "]" : "\n    ]");
        text_put(out, part == 0 ? ",\n    " : "\n  }");
    }
}

}  // namespace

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
            put_string(out, paths[rows[r].files[f]]);
        }
        text_put(out, "]}");
    }
    text_put(out, rows.empty() ? "],\n  " : "\n  ],\n  ");

    put_member(out, "files");
    text_put(out, '[');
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
    if (record != nullptr) {
        text_put(out, ",\n  ");
        put_results(out, *record);
    }
    text_put(out, "\n}\n");
}

}  // namespace redtrace
