// The process-wide tallies.
#include "report/tallies.h"

#include <cstdlib>
#include <limits>

namespace redtrace {

// Holds the process-wide tallies and switches their pair matrix between cells allocated here and
// cells borrowed from a caller. Both setters build the new row table first and only then release
// the old matrix and reset the counters, so a failed allocation leaves the old state usable. The
// cells_owned flag remembers which kind of storage is current, and with it what has to be freed.
tallies trace_tallies = {};

namespace {

bool cells_owned = false;  // whether pair_matrix[0] was allocated by init_tallies

void release_matrix()
{
    if (trace_tallies.pair_matrix != nullptr) {
        if (cells_owned) {
            std::free(trace_tallies.pair_matrix[0]);
        }
        std::free(trace_tallies.pair_matrix);
    }
    cells_owned = false;
}

}  // namespace

bool init_tallies(std::uint32_t n)
{
    pair_cell** rows = nullptr;
    if (n > 0) {
        std::size_t count = n;
        // Dividing tests count * count * sizeof(pair_cell) without computing a product that could
        // wrap. With a 64-bit size_t and 16-byte cells, 2^30 is the first count refused.
        if (count > std::numeric_limits<std::size_t>::max() / sizeof(pair_cell) / count) {
            return false;
        }
        // One zero-filled allocation holds every row; the row pointers index into it.
        auto* cells = static_cast<pair_cell*>(std::calloc(count * count, sizeof(pair_cell)));
        rows = static_cast<pair_cell**>(std::calloc(count, sizeof(pair_cell*)));
        if (cells == nullptr || rows == nullptr) {
            std::free(cells);
            std::free(rows);
            return false;
        }
        for (std::size_t r = 0; r < count; ++r) {
            rows[r] = cells + r * count;
        }
    }
    release_matrix();
    trace_tallies = {};
    trace_tallies.warrior_count = n;
    trace_tallies.pair_matrix = rows;
    cells_owned = rows != nullptr;
    return true;
}

bool share_pair_matrix(std::uint32_t n, pair_cell* cells)
{
    pair_cell** rows = nullptr;
    if (n > 0) {
        rows = static_cast<pair_cell**>(std::calloc(n, sizeof(pair_cell*)));
        if (rows == nullptr) {
            return false;
        }
        for (std::size_t r = 0; r < n; ++r) {
            rows[r] = cells + r * n;
        }
    }
    // This also clears cells_owned, which stays false here, so a later release frees the row table
    // but not the caller's cells.
    release_matrix();
    trace_tallies = {};
    trace_tallies.warrior_count = n;
    trace_tallies.pair_matrix = rows;
    return true;
}

}  // namespace redtrace
