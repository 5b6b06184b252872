// The pair matrix as an SVG heat map.
#include "stats/heat_map.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "common/html_text.h"
#include "common/utf8_text.h"
#include "stats/color_scale.h"
#include "stats/svg_markup.h"
#include "stats/value_scale.h"

namespace redtrace {

namespace {

// Draws the pair matrix as a grid of coloured cells with labels on two sides and a legend below.
// write_heat_map first fixes the geometry with make_heat_map_grid, then sums the matrix into cells
// with heat_map_cells and takes the largest cell as the top of the colour scale. Labels, cells and
// legend are all placed from that one grid, so they stay aligned. Cells carry class names rather
// than colours, so the page must also hold the rules from put_color_classes.
constexpr double LABEL_SPACE = 150.0;         // room for row labels (left) and column labels (top)
constexpr std::size_t LABEL_CHARACTERS = 22;  // longest label shown whole in the picture
constexpr double LEGEND_HEIGHT = 64.0;        // below the cells

// The label of grid row (or column) `g`: its warrior's, or the first and last of its bin.
std::string grid_label(const std::vector<warrior_row>& rows, const heat_map_grid& grid, std::size_t g)
{
    std::size_t first = g * grid.bin;
    // The last bin may be short: 129 warriors in bins of 2 make 65 rows, and row 64 runs from 128
    // to min(130, 129) - 1 = 128, a single warrior with a plain label.
    std::size_t last = std::min(first + grid.bin, grid.warriors) - 1;
    if (first == last) {
        return rows[first].label;
    }
    return rows[first].label + " \xE2\x80\xA6 " + rows[last].label;  // an ellipsis between
}

// Names a bin by its first warrior alone; put_labels gives the whole range in the title.
// valid_utf8 comes before the shortening, so that the cut is made in well-formed text.
std::string short_label(const std::vector<warrior_row>& rows, const heat_map_grid& grid, std::size_t g)
{
    std::size_t first = g * grid.bin;
    std::string text = valid_utf8(rows[first].label);
    return shorten_text_keep_end(text, LABEL_CHARACTERS, "\xE2\x80\xA6");
}

void put_labels(text_out& out, const std::vector<warrior_row>& rows, const heat_map_grid& grid)
{
    // label_step spaces the labels at least LABEL_PITCH apart: cells of 5 pixels are labelled at
    // every 3rd row, 15 pixels apart, and 15 - 1 is capped at 11.
    double font = std::min(11.0, std::max(grid.cell * static_cast<double>(grid.label_step) - 1, 6.0));
    text_put(out, "<g class=\"labels\" font-size=\"");
    svg_put_number(out, font);
    text_put(out, "\">\n");
    for (std::size_t g = 0; g < grid.side; g += grid.label_step) {
        std::string full = grid_label(rows, grid, g);
        std::string shown = short_label(rows, grid, g);
        double middle = (static_cast<double>(g) + 0.5) * grid.cell;
        // Row label, right-aligned against the cells.
        text_put(out, "<text class=\"row-label\" text-anchor=\"end\" dominant-baseline=\"middle\"");
        svg_put_attribute(out, "x", LABEL_SPACE - 4);
        svg_put_attribute(out, "y", LABEL_SPACE + middle);
        text_put(out, "><title>");
        html_put_text(out.buffer, full);
        text_put(out, "</title>");
        html_put_text(out.buffer, shown);
        text_put(out, "</text>\n");
        // Column label, written upwards from just above the cells.
        text_put(out, "<text class=\"column-label\" dominant-baseline=\"middle\" transform=\"translate(");
        // The translation stands before the rotation so that the text turns about its own starting
        // point; the other way round it would swing about the picture's origin.
        svg_put_number(out, LABEL_SPACE + middle);
        text_put(out, ",");
        svg_put_number(out, LABEL_SPACE - 4);
        text_put(out, ") rotate(-90)\"><title>");
        html_put_text(out.buffer, full);
        text_put(out, "</title>");
        html_put_text(out.buffer, shown);
        text_put(out, "</text>\n");
    }
    text_put(out, "</g>\n");
}

void put_legend(text_out& out, const heat_map_grid& grid, std::uint64_t high)
{
    double top = LABEL_SPACE + static_cast<double>(grid.side) * grid.cell + 16;
    double swatch = 14;
    text_put(out, "<g class=\"legend\" font-size=\"11\">\n");
    // Zero first, apart from the classes.
    text_put(out, "<rect class=\"cz\" stroke=\"#888\" stroke-width=\"0.5\"");
    svg_put_attribute(out, "x", LABEL_SPACE);
    svg_put_attribute(out, "y", top);
    svg_put_attribute(out, "width", swatch);
    svg_put_attribute(out, "height", swatch);
    text_put(out, "/>");
    text_put(out, "<text text-anchor=\"middle\"");
    svg_put_attribute(out, "x", LABEL_SPACE + swatch / 2);
    svg_put_attribute(out, "y", top + swatch + 12);
    text_put(out, ">0</text>\n");
    double left = LABEL_SPACE + 2 * swatch;
    if (high == 0) {
        text_put(out, "<text");
        svg_put_attribute(out, "x", left);
        svg_put_attribute(out, "y", top + 11);
        text_put(out, ">every count is 0</text>\n</g>\n");
        return;
    }
    // A high of 1 puts both ends in the top class, so one swatch is drawn; a larger high gives the
    // full range from class 0.
    unsigned first_class = color_class(1, high);
    unsigned last_class = color_class(high, high);
    // write_heat_map reserves the same 12 pixels per class, and 28 for the zero swatch with its
    // gap, when it sets the picture's width, so these must change together.
    double width = 12;
    for (unsigned klass = first_class; klass <= last_class; ++klass) {
        double x = left + (klass - first_class) * width;
        text_put(out, "<rect class=\"c");
        text_put_decimal(out, klass);
        text_put(out, "\"");
        svg_put_attribute(out, "x", x);
        svg_put_attribute(out, "y", top);
        svg_put_attribute(out, "width", width);
        svg_put_attribute(out, "height", swatch);
        text_put(out, "><title>from ");
        // For a small high several swatches share a lower bound: with high 2, classes 1 to 23 each
        // start at 2.
        text_put_decimal(out, color_class_floor(klass, high));
        text_put(out, "</title></rect>");
    }
    text_put(out, '\n');
    // Ticks at the powers of ten, placed at the swatch of their class.
    for (std::uint64_t tick = 1;; tick *= 10) {
        unsigned klass = color_class(tick, high);
        double x = left + (klass - first_class + 0.5) * width;
        text_put(out, "<text text-anchor=\"middle\"");
        svg_put_attribute(out, "x", x);
        svg_put_attribute(out, "y", top + swatch + 12);
        text_put(out, '>');
        text_put(out, compact_count(tick));
        text_put(out, "</text>");
        // Testing after the tick is drawn means 1 gets its tick even when high is 1. Comparing
        // with high / 10 stops before the multiplication could pass high or overflow: with high
        // 2500 the limit is 250, so 1, 10, 100 and 1000 are drawn.
        if (tick > high / 10) {
            break;
        }
    }
    text_put(out, "<text");
    svg_put_attribute(out, "x", left + (last_class - first_class + 1) * width + 6);
    svg_put_attribute(out, "y", top + 11);
    text_put(out, ">max ");
    text_put_decimal(out, high);
    text_put(out, " (log scale)</text>\n</g>\n");
}

}  // namespace

// Rounding the bin up keeps side within HEAT_MAP_MAX_SIDE: 300 warriors give bin 427 / 128 = 3,
// side 302 / 3 = 100, cells of floor(6.4) = 6 pixels and a label at every 2nd row. With no
// warriors side is 0, and the cell size is set without dividing by it.
heat_map_grid make_heat_map_grid(std::size_t warriors)
{
    heat_map_grid grid{};
    grid.warriors = warriors;
    grid.bin = warriors <= HEAT_MAP_MAX_SIDE ? 1 : (warriors + HEAT_MAP_MAX_SIDE - 1) / HEAT_MAP_MAX_SIDE;
    grid.side = (warriors + grid.bin - 1) / grid.bin;
    grid.cell = grid.side == 0 ? HEAT_MAP_MAX_CELL
                               : std::min(HEAT_MAP_MAX_CELL,
                                          std::max(1.0, std::floor(HEAT_MAP_AREA / static_cast<double>(grid.side))));
    grid.label_step = static_cast<std::size_t>(std::ceil(LABEL_PITCH / grid.cell));
    return grid;
}

// pair_matrix must hold warriors x warriors entries, row-major by executing warrior, and the grid
// must be made for that same count. Each entry is added to exactly one cell, so binning keeps the
// matrix's total.
std::vector<std::uint64_t> heat_map_cells(const trace_run& run, const heat_map_grid& grid,
                                          std::uint64_t pair_cell::*counter)
{
    std::vector<std::uint64_t> cells(grid.side * grid.side, 0);
    std::size_t n = grid.warriors;
    for (std::size_t r = 0; r < n; ++r) {
        const pair_cell* row = run.pair_matrix.data() + r * n;
        // With bin 3 and side 100, entry (4, 7) is added to row 1, column 2, which is cells[102].
        std::uint64_t* out = cells.data() + (r / grid.bin) * grid.side;
        for (std::size_t c = 0; c < n; ++c) {
            out[c / grid.bin] += row[c].*counter;
        }
    }
    return cells;
}

// rows needs an entry for each of the run's warriors in index order, since labels are looked up by
// position. counter picks the count that sets the colours; both counts are summed as well because
// each cell's title shows them.
void write_heat_map(text_out& out, const trace_run& run, const std::vector<warrior_row>& rows,
                    std::uint64_t pair_cell::*counter, std::string_view title, std::string_view id)
{
    heat_map_grid grid = make_heat_map_grid(run.warrior_count);
    std::vector<std::uint64_t> cells = heat_map_cells(run, grid, counter);
    std::vector<std::uint64_t> djn_f = heat_map_cells(run, grid, &pair_cell::djn_f);
    std::vector<std::uint64_t> mov_i = heat_map_cells(run, grid, &pair_cell::mov_i);
    // The maximum is taken over the summed cells, not the single pairs, so a binned picture still
    // uses the scale up to its top. With no warriors there is no element to read.
    std::uint64_t high = cells.empty() ? 0 : *std::max_element(cells.begin(), cells.end());

    double extent = LABEL_SPACE + static_cast<double>(grid.side) * grid.cell;
    // Room for the legend: zero, the classes, and the "max" text after them.
    double width = std::max(extent + 8, LABEL_SPACE + 28 + 12.0 * COLOR_CLASSES + 190);
    double height = extent + 16 + LEGEND_HEIGHT;
    text_put(out, "<figure>\n<figcaption>");
    html_put_text(out.buffer, title);
    if (grid.bin > 1) {
        text_put(out, " (each cell sums a block of ");
        text_put_decimal(out, grid.bin);
        text_put(out, " \xC3\x97 ");
        text_put_decimal(out, grid.bin);
        text_put(out, " warrior pairs)");
    }
    // Cells large enough for it get a thin outline, so that zero (white) cells show as cells.
    text_put(out, "</figcaption>\n");
    svg_put_open(out, grid.cell >= 6 ? "heat outlined" : "heat", id, width, height, "");
    text_put(out, "<text class=\"axis-name\" font-size=\"11\" x=\"4\" y=\"14\">rows: warrior</text>");
    text_put(out, "<text class=\"axis-name\" font-size=\"11\" x=\"4\" y=\"28\">columns: peer</text>\n");
    put_labels(out, rows, grid);

    text_put(out, "<rect class=\"frame\" fill=\"none\" stroke=\"#999\" stroke-width=\"1\"");
    // Set half a pixel out, the 1 pixel stroke centred on this edge covers 149 to 150 and leaves
    // the cells uncovered.
    svg_put_attribute(out, "x", LABEL_SPACE - 0.5);
    svg_put_attribute(out, "y", LABEL_SPACE - 0.5);
    svg_put_attribute(out, "width", static_cast<double>(grid.side) * grid.cell + 1);
    svg_put_attribute(out, "height", static_cast<double>(grid.side) * grid.cell + 1);
    text_put(out, "/>\n<g class=\"cells\">\n");
    // The size attributes are the same for every cell, so they are formatted once rather than up
    // to 128 x 128 times.
    std::string cell_size;
    {
        text_out size;
        svg_put_attribute(size, "width", grid.cell);
        svg_put_attribute(size, "height", grid.cell);
        cell_size = size.buffer;
    }
    for (std::size_t gr = 0; gr < grid.side; ++gr) {
        std::string row_label = grid_label(rows, grid, gr);
        for (std::size_t gc = 0; gc < grid.side; ++gc) {
            std::size_t at = gr * grid.side + gc;
            std::uint64_t value = cells[at];
            text_put(out, "<rect class=\"cell c");
            // Zero needs its own class, because color_class would give it the colour of a count of
            // 1.
            if (value == 0) {
                text_put(out, 'z');
            } else {
                text_put_decimal(out, color_class(value, high));
            }
            text_put(out, "\"");
            svg_put_attribute(out, "x", LABEL_SPACE + static_cast<double>(gc) * grid.cell);
            svg_put_attribute(out, "y", LABEL_SPACE + static_cast<double>(gr) * grid.cell);
            text_put(out, cell_size);
            text_put(out, "><title>");
            html_put_text(out.buffer, row_label);
            text_put(out, " \xE2\x86\x92 ");  // an arrow from warrior to peer
            html_put_text(out.buffer, grid_label(rows, grid, gc));
            text_put(out, "\nDJN.F: ");
            text_put_decimal(out, djn_f[at]);
            text_put(out, "\nMOV.I: ");
            text_put_decimal(out, mov_i[at]);
            text_put(out, "</title></rect>\n");
        }
    }
    text_put(out, "</g>\n");
    put_legend(out, grid, high);
    text_put(out, "</svg>\n</figure>\n");
}

}  // namespace redtrace
