// The tallies of a run as one JSON document.
#include "stats/stats_json.h"

#include "common/json_writer.h"
#include "stats/opcode_counts.h"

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

}  // namespace

void write_stats_json(text_out& out, const trace_run& run, std::span<const char* const> paths,
                      const std::vector<warrior_row>& rows)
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
    text_put(out, "\n}\n");
}

}  // namespace redtrace
