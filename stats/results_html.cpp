// A battle run's results as a part of the HTML page.
#include "stats/results_html.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "common/html_text.h"
#include "common/utf8_text.h"
#include "stats/color_scale.h"
#include "stats/heat_map.h"
#include "stats/run_results.h"
#include "stats/svg_markup.h"

namespace redtrace {

// Builds the HTML fragment for one run. Both entry points derive a run_results from the record and
// pass it to helpers that append markup to the same text_out in page order, so the order of calls
// is the order on the page. The lists ranked, rows and columns hold warrior indexes in display
// order, while matrix, rank and rounds are looked up by warrior index; the helpers translate
// between the two. In the picture, cells, labels and legend are all placed relative to
// LABEL_SPACE, which is both the left and the top edge of the grid. The style string lays out the
// tables and the grey and hover rules of the picture.
const std::string_view RESULTS_STYLE =
    "table.results{border-collapse:collapse}\n"
    "table.results th,table.results td{padding:2px 10px;border-bottom:1px solid #ddd}\n"
    "table.results th{text-align:left}\n"
    "table.benchmark{margin-bottom:12px}table.benchmark caption{text-align:left;font-weight:600}\n"
    "table.benchmark tr.average{font-weight:600}\n"
    "table.results td.n{text-align:right;font-variant-numeric:tabular-nums}\n"
    ".score .cn{fill:#e4e4e4}\n"
    ".score .cell:hover{stroke:#d62728;stroke-width:1.5}\n"
    ".score text.value{font-size:10px;pointer-events:none}\n"
    ".score text.light{fill:#fff}\n";

namespace {

constexpr double LABEL_SPACE = 170.0;         // room for row labels (left) and column labels (top)
constexpr std::size_t LABEL_CHARACTERS = 24;  // longest name shown whole in the picture
constexpr double VALUE_CELL = 30.0;           // cells at least this large show their percentage

void put_cell_text(text_out& out, std::string_view text)
{
    text_put(out, "<td>");
    html_put_text(out.buffer, text);
    text_put(out, "</td>");
}

void put_number_cell(text_out& out, std::uint64_t value)
{
    text_put(out, "<td class=\"n\">");
    text_put_decimal(out, value);
    text_put(out, "</td>");
}

// An empty percentage becomes a dash instead of 0, so a warrior with nothing to measure stays
// distinct from one that scored nothing.
void put_percent(text_out& out, std::optional<double> percent)
{
    if (percent) {
        text_put_fixed(out, *percent, RESULT_PERCENT_DECIMALS);
        text_put(out, '%');
    } else {
        text_put(out, "-");
    }
}

// Each w is a warrior index, used alike for the record's totals and for the rank and rounds of the
// results. The last column divides the score by 3 points a round: 150 points in 100 rounds are
// 50%.
void put_table(text_out& out, const run_record& record, const run_results& results)
{
    text_put(out,
             "<table class=\"results\" id=\"results\">\n<tr><th>rank</th><th>warrior</th><th>author</th>"
             "<th>wins</th><th>losses</th><th>ties</th><th>score</th><th>rounds</th><th>% of max</th></tr>\n");
    for (std::uint32_t w : results.ranked) {
        const run_warrior& warrior = record.warriors[w];
        text_put(out, "<tr>");
        if (results.rank[w] == 0) {
            text_put(out, "<td class=\"n\">-</td>");  // a benchmark's opponent
        } else {
            put_number_cell(out, results.rank[w]);
        }
        put_cell_text(out, warrior.name);
        // Without an author the cell is written empty rather than left out, which keeps the later
        // columns under their headings.
        put_cell_text(out, warrior.has_author ? std::string_view(warrior.author) : std::string_view());
        put_number_cell(out, warrior.totals.wins);
        put_number_cell(out, warrior.totals.losses);
        put_number_cell(out, warrior.totals.ties);
        put_number_cell(out, warrior.totals.score);
        put_number_cell(out, results.rounds[w]);
        text_put(out, "<td class=\"n\">");
        put_percent(out, score_percent(warrior.totals.score, results.rounds[w]));
        text_put(out, "</td></tr>\n");
    }
    text_put(out, "</table>\n");
}

// The name of grid row or column `g` of the warriors `order` (places first .. last of its block):
// "PLACE. NAME", or the block's ends.
std::string grid_name(const run_record& record, const std::vector<std::uint32_t>& order, const heat_map_grid& grid,
                      std::size_t g)
{
    const std::size_t first = g * grid.bin;
    // The last block may be short, hence the min. With 10 warriors and bin 3, block 0 covers
    // places 0 to 2 and is named by places 1 and 3, while block 3 starts and ends at place 9 and
    // gets the single name "10. NAME". The caller must keep g * bin below order.size(), or last
    // would fall before first.
    const std::size_t last = std::min(first + grid.bin, order.size()) - 1;
    auto named = [&](std::size_t k) { return std::to_string(k + 1) + ". " + record.warriors[order[k]].name; };
    return first == last ? named(first) : named(first) + " \xE2\x80\xA6 " + named(last);
}

void put_labels(text_out& out, const std::vector<std::string>& row_names, const std::vector<std::string>& column_names,
                const heat_map_grid& grid)
{
    // The space between neighbouring labels is cell * label_step. The font is one unit smaller
    // than that, held between 6 and 11: cell 4 with step 2 gives 7, cell 30 with step 1 gives 11.
    const double font = std::min(11.0, std::max(grid.cell * static_cast<double>(grid.label_step) - 1, 6.0));
    text_put(out, "<g class=\"labels\" font-size=\"");
    svg_put_number(out, font);
    text_put(out, "\">\n");
    for (std::size_t g = 0; g < row_names.size(); g += grid.label_step) {
        // Only the visible label is shortened; the title element below carries the full name, so
        // it can still be read by hovering.
        const std::string shown = shorten_text_keep_end(valid_utf8(row_names[g]), LABEL_CHARACTERS, "\xE2\x80\xA6");
        // Half a cell is added to reach the centre of the row: row 2 with cells of 10 has its
        // middle at 25 below the grid's top edge.
        const double middle = (static_cast<double>(g) + 0.5) * grid.cell;
        text_put(out, "<text class=\"row-label\" text-anchor=\"end\" dominant-baseline=\"middle\"");
        svg_put_attribute(out, "x", LABEL_SPACE - 4);
        svg_put_attribute(out, "y", LABEL_SPACE + middle);
        text_put(out, "><title>");
        html_put_text(out.buffer, row_names[g]);
        text_put(out, "</title>");
        html_put_text(out.buffer, shown);
        text_put(out, "</text>\n");
    }
    for (std::size_t g = 0; g < column_names.size(); g += grid.label_step) {
        const std::string shown = shorten_text_keep_end(valid_utf8(column_names[g]), LABEL_CHARACTERS, "\xE2\x80\xA6");
        const double middle = (static_cast<double>(g) + 0.5) * grid.cell;
        // The translate has to stand before the rotate: it moves the origin to the column's middle
        // just above the grid, and the text then turns about that point and runs upwards. In the
        // other order the offsets themselves would be rotated.
        text_put(out, "<text class=\"column-label\" dominant-baseline=\"middle\" transform=\"translate(");
        svg_put_number(out, LABEL_SPACE + middle);
        text_put(out, ",");
        svg_put_number(out, LABEL_SPACE - 4);
        text_put(out, ") rotate(-90)\"><title>");
        html_put_text(out.buffer, column_names[g]);
        text_put(out, "</title>");
        html_put_text(out.buffer, shown);
        text_put(out, "</text>\n");
    }
    text_put(out, "</g>\n");
}

void put_legend(text_out& out, const heat_map_grid& grid, std::size_t row_side)
{
    // The legend hangs 16 units below the last row. put_matrix reserves the same 16 plus 40 more
    // for it in the picture's height, so the numbers have to change together.
    const double top = LABEL_SPACE + static_cast<double>(row_side) * grid.cell + 16;
    const double width = 12;
    const double swatch = 14;
    text_put(out, "<g class=\"legend\" font-size=\"11\">\n");
    for (unsigned klass = 0; klass < COLOR_CLASSES; ++klass) {
        text_put(out, "<rect class=\"c");
        text_put_decimal(out, klass);
        text_put(out, "\"");
        svg_put_attribute(out, "x", LABEL_SPACE + klass * width);
        svg_put_attribute(out, "y", top);
        svg_put_attribute(out, "width", width);
        svg_put_attribute(out, "height", swatch);
        text_put(out, "/>");
    }
    // The three ticks lie at the start, middle and end of the colour strip, whose full length is
    // width * COLOR_CLASSES.
    for (int tick = 0; tick <= 100; tick += 50) {
        text_put(out, "<text text-anchor=\"middle\"");
        svg_put_attribute(out, "x", LABEL_SPACE + width * COLOR_CLASSES * tick / 100.0);
        svg_put_attribute(out, "y", top + swatch + 12);
        text_put(out, '>');
        text_put_decimal(out, static_cast<std::uint64_t>(tick));
        text_put(out, "%</text>");
    }
    // The grey swatch stands 24 units right of the strip, apart from the scale, because it stands
    // for no percentage at all.
    text_put(out, "<rect class=\"cn\"");
    svg_put_attribute(out, "x", LABEL_SPACE + width * COLOR_CLASSES + 24);
    svg_put_attribute(out, "y", top);
    svg_put_attribute(out, "width", swatch);
    svg_put_attribute(out, "height", swatch);
    text_put(out, "/><text");
    svg_put_attribute(out, "x", LABEL_SPACE + width * COLOR_CLASSES + 24 + swatch + 4);
    svg_put_attribute(out, "y", top + 11);
    text_put(out, ">did not meet</text>\n</g>\n");
}

// The colour class of a percentage: 0% the first, 100% the last, linear between.
unsigned percent_class(double percent)
{
    // The clamp keeps the result within 0 to COLOR_CLASSES - 1, so it is a valid class number for
    // any finite input. Rounding to the nearest class gives the first and last class half the
    // range of the others. With 11 classes, 34% becomes 3.4 and class 3, and 96% becomes 9.6 and
    // class 10.
    const double at = std::round(std::clamp(percent, 0.0, 100.0) / 100.0 * (COLOR_CLASSES - 1));
    return static_cast<unsigned>(at);
}

// Works in two passes: first the warrior pairs are summed into blocks in display order, then one
// rectangle is drawn per block. With a bin of 1 a block is a single pair and the same code draws
// the plain matrix.
void put_matrix(text_out& out, const run_record& record, const run_results& results)
{
    // One cell size and block for both sides, from the longer (a benchmark's sides differ).
    const heat_map_grid grid = make_heat_map_grid(std::max(results.rows.size(), results.columns.size()));
    const std::size_t n = results.warriors;
    // Division rounded up, so that a partly filled last block still gets a row: 130 rows in blocks
    // of 3 give 132 / 3 = 44, the last one holding a single warrior.
    const std::size_t row_side = (results.rows.size() + grid.bin - 1) / grid.bin;
    const std::size_t column_side = (results.columns.size() + grid.bin - 1) / grid.bin;
    // Block sums in the order shown.
    std::vector<score_cell> cells(row_side * column_side);
    for (std::size_t r = 0; r < results.rows.size(); ++r) {
        for (std::size_t c = 0; c < results.columns.size(); ++c) {
            // The source is addressed by warrior index in lines of n, the target by place in lines
            // of column_side. With bin 3 and column_side 4, place r = 7, c = 2 is added to block 2
            // * 4 + 0 = 8.
            const score_cell& cell = results.matrix[results.rows[r] * n + results.columns[c]];
            score_cell& block = cells[(r / grid.bin) * column_side + c / grid.bin];
            // Rounds and points are summed separately and the percentage is taken from the sums,
            // so pairs weigh by their rounds: 30 points in 10 rounds and 0 in 90 give 30 of 300,
            // or 10%, not the 50% that averaging the two percentages would give.
            block.rounds += cell.rounds;
            block.score += cell.score;
        }
    }
    std::vector<std::string> row_names(row_side);
    for (std::size_t g = 0; g < row_side; ++g) {
        row_names[g] = grid_name(record, results.rows, grid, g);
    }
    std::vector<std::string> column_names(column_side);
    for (std::size_t g = 0; g < column_side; ++g) {
        column_names[g] = grid_name(record, results.columns, grid, g);
    }

    const double across = LABEL_SPACE + static_cast<double>(column_side) * grid.cell;
    const double down = LABEL_SPACE + static_cast<double>(row_side) * grid.cell;
    // A small grid can be narrower than its legend, so the width is at least the strip plus 140
    // for the grey swatch and its words. The 12.0 is the class width used in put_legend and must
    // stay equal to it.
    const double width = std::max(across + 8, LABEL_SPACE + 12.0 * COLOR_CLASSES + 140);
    // 16 is the gap above the legend; the 40 hold the swatches of 14 and the tick numbers, whose
    // baseline lies 12 below them.
    const double height = down + 16 + 40;
    text_put(out,
             "<figure>\n<figcaption>Score of the row against the column, as a percentage of the most it "
             "could score (3 \xC3\x97 their rounds)");
    if (grid.bin > 1) {
        text_put(out, " (each cell sums a block of ");
        text_put_decimal(out, grid.bin);
        text_put(out, " \xC3\x97 ");
        text_put_decimal(out, grid.bin);
        text_put(out, " warrior pairs)");
    }
    text_put(out, "</figcaption>\n");
    svg_put_open(out, grid.cell >= 6 ? "score heat outlined" : "score heat", "score-matrix", width, height, "");
    text_put(out, results.benchmark ? "<text class=\"axis-name\" font-size=\"11\" x=\"4\" y=\"14\">rows: the "
                                      "challengers by rank; columns: the opponents</text>\n"
                                    : "<text class=\"axis-name\" font-size=\"11\" x=\"4\" y=\"14\">rows and columns by "
                                      "rank</text>\n");
    put_labels(out, row_names, column_names, grid);
    text_put(out, "<g class=\"cells\">\n");
    for (std::size_t gr = 0; gr < row_side; ++gr) {
        for (std::size_t gc = 0; gc < column_side; ++gc) {
            const score_cell& cell = cells[gr * column_side + gc];
            const std::optional<double> percent = score_percent(cell.score, cell.rounds);
            const double x = LABEL_SPACE + static_cast<double>(gc) * grid.cell;
            const double y = LABEL_SPACE + static_cast<double>(gr) * grid.cell;
            // The class name is left open here and finished by the class number or by "n", which
            // gives "cn", the grey of RESULTS_STYLE for blocks without rounds.
            text_put(out, "<rect class=\"cell c");
            if (percent) {
                text_put_decimal(out, percent_class(*percent));
            } else {
                text_put(out, 'n');
            }
            text_put(out, "\"");
            svg_put_attribute(out, "x", x);
            svg_put_attribute(out, "y", y);
            svg_put_attribute(out, "width", grid.cell);
            svg_put_attribute(out, "height", grid.cell);
            // The title has to be a child of the rect for browsers to show it as that cell's
            // tooltip.
            text_put(out, "><title>");
            html_put_text(out.buffer, row_names[gr]);
            text_put(out, " against ");
            html_put_text(out.buffer, column_names[gc]);
            text_put(out, "\n");
            if (percent) {
                text_put(out, "score ");
                text_put_decimal(out, cell.score);
                text_put(out, " in ");
                text_put_decimal(out, cell.rounds);
                text_put(out, " rounds: ");
                put_percent(out, percent);
            } else {
                text_put(out, "did not meet");
            }
            text_put(out, "</title></rect>\n");
            // The number drawn in the cell is rounded to a whole percentage; the tooltip has the
            // decimals. The text lies over the rect, and pointer-events:none in the style lets
            // hovering pass through it to the rect and its title.
            if (percent && grid.cell >= VALUE_CELL) {
                // Light text on the dark lower classes.
                text_put(out, percent_class(*percent) < COLOR_CLASSES / 2 ? "<text class=\"value light\""
                                                                          : "<text class=\"value\"");
                text_put(out, " text-anchor=\"middle\" dominant-baseline=\"middle\"");
                svg_put_attribute(out, "x", x + grid.cell / 2);
                svg_put_attribute(out, "y", y + grid.cell / 2);
                text_put(out, ">");
                text_put_fixed(out, *percent, 0);
                text_put(out, "</text>\n");
            }
        }
    }
    text_put(out, "</g>\n");
    put_legend(out, grid, row_side);
    text_put(out, "</svg>\n</figure>\n");
}

void put_per_100_cells(text_out& out, const per_100_rounds& line)
{
    // The order of these values has to match the headings written by put_benchmark.
    for (double value : {line.wins, line.losses, line.ties, line.score}) {
        text_put(out, "<td class=\"n\">");
        text_put_fixed(out, value, RESULT_PERCENT_DECIMALS);
        text_put(out, "</td>");
    }
}

// Per challenger by rank, a table of its lines against the opponents and its average.
void put_benchmark(text_out& out, const run_record& record, const run_results& results)
{
    text_put(out,
             "<h3>Benchmark</h3>\n<p>Each challenger against each opponent, per 100 rounds: wins, losses, "
             "ties and the score (of 300).</p>\n");
    for (std::uint32_t c : results.rows) {
        text_put(out, "<table class=\"results benchmark\" id=\"benchmark-");
        // The id carries the warrior index while the caption shows the rank, so the two numbers
        // can differ for the same challenger.
        text_put_decimal(out, c);
        text_put(out, "\">\n<caption>");
        text_put_decimal(out, results.rank[c]);
        text_put(out, ". ");
        html_put_text(out.buffer, record.warriors[c].name);
        text_put(out,
                 "</caption>\n<tr><th>opponent</th><th>wins</th><th>losses</th><th>ties</th><th>score</th>"
                 "<th>rounds</th></tr>\n");
        std::uint64_t rounds = 0;
        for (std::uint32_t o : results.columns) {
            const score_cell& cell = results.matrix[c * results.warriors + o];
            // An opponent the challenger did not meet gets no line, since there are no rounds to
            // scale to 100.
            if (cell.rounds == 0) {
                continue;
            }
            rounds += cell.rounds;
            text_put(out, "<tr>");
            put_cell_text(out, record.warriors[o].name);
            put_per_100_cells(out, cell_per_100_rounds(cell));
            put_number_cell(out, cell.rounds);
            text_put(out, "</tr>\n");
        }
        text_put(out, "<tr class=\"average\"><th>average</th>");
        put_per_100_cells(out, challenger_average(results, c));
        // Unlike the cells before it, this one is a total: the rounds of all the lines above.
        put_number_cell(out, rounds);
        text_put(out, "</tr>\n</table>\n");
    }
}

}  // namespace

void write_results_html(text_out& out, const run_record& record)
{
    const run_results results = make_run_results(record);
    text_put(out, "<h2>Results</h2>\n");
    // The benchmark tables come first, and the extra heading then separates them from the ranking,
    // whose opponents have no rank.
    if (results.benchmark) {
        put_benchmark(out, record, results);
        text_put(out, "<h3>The challengers ranked among themselves, then the opponents</h3>\n");
    }
    put_table(out, record, results);
    put_matrix(out, record, results);
}

void write_score_matrix_html(text_out& out, const run_record& record)
{
    // The results are derived afresh from the record, so this can be called without
    // write_results_html.
    put_matrix(out, record, make_run_results(record));
}

}  // namespace redtrace
