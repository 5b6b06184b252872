// The pair matrix as an SVG heat map, one count per picture (DJN.F or MOV.I).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "report/trace_run.h"
#include "stats/text_out.h"
#include "stats/warrior_rows.h"

namespace redtrace {

constexpr std::size_t HEAT_MAP_MAX_SIDE = 128;  // most cells along one side: bounds the DOM a browser lays out
constexpr double HEAT_MAP_AREA = 640.0;         // pixels the cells fill along one side, at most
constexpr double HEAT_MAP_MAX_CELL = 40.0;      // largest cell, pixels
constexpr double LABEL_PITCH = 12.0;            // least room between two shown labels, pixels

// How n warriors map onto the cells: up to HEAT_MAP_MAX_SIDE warriors each have their own row
// and column; beyond, `bin` consecutive warriors share one (a cell then sums its block).
struct heat_map_grid {
    std::size_t warriors;    // n
    std::size_t bin;         // warriors per row and column of cells
    std::size_t side;        // rows (and columns) of cells: ceil(n / bin)
    double cell;             // cell size, pixels
    std::size_t label_step;  // every label_step-th row and column is labelled
};

heat_map_grid make_heat_map_grid(std::size_t warriors);

// Sums of `counter` over the blocks of the grid, side x side, row-major.
std::vector<std::uint64_t> heat_map_cells(const trace_run& run, const heat_map_grid& grid,
                                          std::uint64_t pair_cell::*counter);

// One <svg id="`id`" class="heat"> with a cell per grid cell (a <rect class="cell cK"> whose
// <title> gives the warrior and peer and both exact counts), row labels at the left, column
// labels on top (thinned to every label_step-th, each with its full text as a <title>), and a
// legend of the colour classes. Labels are escaped.
void write_heat_map(text_out& out, const trace_run& run, const std::vector<warrior_row>& rows,
                    std::uint64_t pair_cell::*counter, std::string_view title, std::string_view id);

}  // namespace redtrace
