// The tallies of a run as CSV tables.
#include "stats/stats_csv.h"

#include "common/csv_writer.h"
#include "stats/opcode_counts.h"
#include "stats/run_results.h"

namespace redtrace {

namespace {

// Puts the comma before the number, so it cannot write the first field of a line, and calling it
// right after a comma leaves an empty field between.
void put_number_field(text_out& out, std::uint64_t value)
{
    text_put(out, ',');
    text_put_decimal(out, value);
}

// Row and column numbers of the pair matrix double as positions in `rows`, so `rows` must hold at
// least warrior_count entries in warrior index order.
void write_pairs(text_out& out, const trace_run& run, const std::vector<warrior_row>& rows)
{
    text_put(out, "warrior,peer,djn_f,mov_i");
    text_put(out, CSV_LINE_END);
    std::size_t n = run.warrior_count;
    for (std::size_t r = 0; r < n; ++r) {
        const pair_cell* cells = run.pair_matrix.data() + r * n;
        for (std::size_t c = 0; c < n; ++c) {
            // A cell is dropped when both counters are zero; one with djn_f 0 and mov_i 5 still
            // gets its line, with the 0 written out.
            if (cells[c].djn_f == 0 && cells[c].mov_i == 0) {
                continue;
            }
            csv_put_field(out.buffer, rows[r].label);
            text_put(out, ',');
            csv_put_field(out.buffer, rows[c].label);
            put_number_field(out, cells[c].djn_f);
            put_number_field(out, cells[c].mov_i);
            text_put(out, CSV_LINE_END);
        }
    }
}

void write_opcodes(text_out& out, const trace_run& run)
{
    text_put(out, "opcode,modifier,count");
    text_put(out, CSV_LINE_END);
    for (const opcode_count& entry : named_opcode_counts(run)) {
        // Opcode and modifier go out without CSV quoting, unlike the labels, so neither may
        // contain a comma, a quote or a line break.
        text_put(out, entry.opcode);
        text_put(out, ',');
        text_put(out, entry.modifier);
        put_number_field(out, entry.count);
        text_put(out, CSV_LINE_END);
    }
    std::uint64_t unnamed = unnamed_count(run);
    if (unnamed != 0) {
        // This comma ends the name and put_number_field adds another, which leaves the modifier
        // empty and keeps the line at three fields.
        text_put(out, "unnamed,");
        put_number_field(out, unnamed);
        text_put(out, CSV_LINE_END);
    }
}

// Nothing is filtered here: a warrior whose counts are all zero keeps its line, and the order is
// that of `rows`.
void write_warriors(text_out& out, const std::vector<warrior_row>& rows)
{
    text_put(out, "warrior,djn_f,mov_i,instructions");
    text_put(out, CSV_LINE_END);
    for (const warrior_row& row : rows) {
        csv_put_field(out.buffer, row.label);
        put_number_field(out, row.djn_f);
        put_number_field(out, row.mov_i);
        put_number_field(out, row.instructions);
        text_put(out, CSV_LINE_END);
    }
}

// The comma goes out even without rounds, so the field is empty but the line keeps its number of
// columns. An empty field also tells "no rounds" from a true 0.0.
void put_percent_field(text_out& out, std::uint64_t score, std::uint64_t rounds)
{
    text_put(out, ',');
    if (const std::optional<double> percent = score_percent(score, rounds)) {
        text_put_fixed(out, *percent, RESULT_PERCENT_DECIMALS);
    }
}

void write_results(text_out& out, const run_record* record)
{
    text_put(out, "rank,warrior,author,wins,losses,ties,score,rounds,percent");
    text_put(out, CSV_LINE_END);
    // Tested after the header, so a missing record still gives a well-formed table without data
    // lines.
    if (record == nullptr) {
        return;
    }
    const run_results results = make_run_results(*record);
    // `ranked` holds every warrior, a benchmark's opponents included, so those get lines too,
    // after the challengers and with an empty first field.
    for (std::uint32_t w : results.ranked) {
        const run_warrior& warrior = record->warriors[w];
        if (results.rank[w] != 0) {  // a benchmark's opponents are not ranked
            text_put_decimal(out, results.rank[w]);
        }
        text_put(out, ',');
        csv_put_field(out.buffer, warrior.name);
        text_put(out, ',');
        // The commas around the author are written either way, so a warrior without one has an
        // empty field and the later columns do not shift.
        if (warrior.has_author) {
            csv_put_field(out.buffer, warrior.author);
        }
        put_number_field(out, warrior.totals.wins);
        put_number_field(out, warrior.totals.losses);
        put_number_field(out, warrior.totals.ties);
        put_number_field(out, warrior.totals.score);
        put_number_field(out, results.rounds[w]);
        put_percent_field(out, warrior.totals.score, results.rounds[w]);
        text_put(out, CSV_LINE_END);
    }
}

// Walks warrior indices rather than ranks. A pairing of two different warriors therefore appears
// twice, once from each side, with its own score in each line.
void write_matrix(text_out& out, const run_record* record)
{
    text_put(out, "warrior,opponent,rounds,score,percent");
    text_put(out, CSV_LINE_END);
    if (record == nullptr) {
        return;
    }
    const run_results results = make_run_results(*record);
    const std::size_t n = results.warriors;
    // A benchmark's rows are its challengers only.
    const std::size_t row_count = results.benchmark ? results.rows.size() : n;
    // r serves directly as a warrior index even for a benchmark, because make_run_results treats
    // the first indices, 0 up to the number of challengers, as the challengers. Just the size of
    // `rows` is used, not its rank order.
    for (std::size_t r = 0; r < row_count; ++r) {
        for (std::size_t c = 0; c < n; ++c) {
            const score_cell& cell = results.matrix[r * n + c];
            if (cell.rounds == 0) {
                continue;
            }
            csv_put_field(out.buffer, record->warriors[r].name);
            text_put(out, ',');
            csv_put_field(out.buffer, record->warriors[c].name);
            put_number_field(out, cell.rounds);
            put_number_field(out, cell.score);
            put_percent_field(out, cell.score, cell.rounds);
            text_put(out, CSV_LINE_END);
        }
    }
}

void put_per_100_fields(text_out& out, const per_100_rounds& line)
{
    // The order of this list must match the wins, losses, ties, score columns of the benchmark
    // header.
    for (double value : {line.wins, line.losses, line.ties, line.score}) {
        text_put(out, ',');
        text_put_fixed(out, value, RESULT_PERCENT_DECIMALS);
    }
}

// Each challenger by index against each opponent it met by index, then a line with an empty
// opponent: its average. Empty but for the header when the run is not a benchmark.
void write_benchmark(text_out& out, const run_record* record)
{
    text_put(out, "challenger,opponent,rounds,wins,losses,ties,score");
    text_put(out, CSV_LINE_END);
    if (record == nullptr) {
        return;
    }
    const run_results results = make_run_results(*record);
    if (!results.benchmark) {
        return;
    }
    const std::size_t n = results.warriors;
    // c counts up to the number of challengers and is itself the challenger's index, so the lines
    // come by index although results.rows is sorted by rank.
    for (std::uint32_t c = 0; c < results.rows.size(); ++c) {
        std::uint64_t rounds = 0;
        for (std::uint32_t o : results.columns) {
            const score_cell& cell = results.matrix[c * n + o];
            // Opponents not met give no line, just as challenger_average leaves them out of its
            // mean.
            if (cell.rounds == 0) {
                continue;
            }
            rounds += cell.rounds;
            csv_put_field(out.buffer, record->warriors[c].name);
            text_put(out, ',');
            csv_put_field(out.buffer, record->warriors[o].name);
            put_number_field(out, cell.rounds);
            put_per_100_fields(out, cell_per_100_rounds(cell));
            text_put(out, CSV_LINE_END);
        }
        // The closing line mixes two kinds of figures: its rounds are the sum over all opponents
        // met, its other numbers the unweighted mean of the lines above. A challenger that met
        // nobody still gets it, with 0 rounds and zero averages.
        csv_put_field(out.buffer, record->warriors[c].name);
        text_put(out, ',');
        put_number_field(out, rounds);
        put_per_100_fields(out, challenger_average(results, c));
        text_put(out, CSV_LINE_END);
    }
}

}  // namespace

// Must name the same tables that write_stats_csv hands the record to; a new record table missing
// here would be reported as needing trace files alone.
bool csv_table_needs_record(csv_table table)
{
    return table == csv_table::results || table == csv_table::matrix || table == csv_table::benchmark;
}

// Matches the whole name exactly, case included, so "Pairs" or an empty name gives nothing.
std::optional<csv_table> csv_table_named(std::string_view name)
{
    if (name == "pairs") {
        return csv_table::pairs;
    }
    if (name == "opcodes") {
        return csv_table::opcodes;
    }
    if (name == "warriors") {
        return csv_table::warriors;
    }
    if (name == "results") {
        return csv_table::results;
    }
    if (name == "matrix") {
        return csv_table::matrix;
    }
    if (name == "benchmark") {
        return csv_table::benchmark;
    }
    return std::nullopt;
}

void write_stats_csv(text_out& out, csv_table table, const trace_run& run, const std::vector<warrior_row>& rows,
                     const run_record* record)
{
    // There is no default branch: an enumerator added without a case here would write nothing, not
    // even a header.
    switch (table) {
    case csv_table::pairs: write_pairs(out, run, rows); break;
    case csv_table::opcodes: write_opcodes(out, run); break;
    case csv_table::warriors: write_warriors(out, rows); break;
    case csv_table::results: write_results(out, record); break;
    case csv_table::matrix: write_matrix(out, record); break;
    case csv_table::benchmark: write_benchmark(out, record); break;
    }
}

}  // namespace redtrace
