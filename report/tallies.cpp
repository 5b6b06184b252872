// The process-wide tallies.
#include "report/tallies.h"

#include <cstdlib>
#include <limits>

namespace redtrace {

tallies trace_tallies = {};

bool init_tallies(std::uint32_t n)
{
    pair_cell** rows = nullptr;
    if (n > 0) {
        std::size_t count = n;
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
    if (trace_tallies.pair_matrix != nullptr) {
        std::free(trace_tallies.pair_matrix[0]);
        std::free(trace_tallies.pair_matrix);
    }
    trace_tallies = {};
    trace_tallies.warrior_count = n;
    trace_tallies.pair_matrix = rows;
    return true;
}

}  // namespace redtrace
