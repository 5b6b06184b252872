// The rows of every stats output.
#include "stats/warrior_rows.h"

#include <string>
#include <utility>

namespace redtrace {

std::vector<warrior_row> make_warrior_rows(const trace_run& run, std::span<const char* const> paths)
{
    std::uint32_t n = run.warrior_count;
    std::vector<warrior_row> rows(n);
    for (std::uint32_t r = 0; r < n; ++r) {
        rows[r] = warrior_row{r, {}, {}, 0, 0, 0};
        // The matrix is stored row by row, n cells each. The cast widens the product before it can
        // overflow 32 bits.
        const pair_cell* cells = run.pair_matrix.data() + static_cast<std::size_t>(r) * n;
        for (std::uint32_t c = 0; c < n; ++c) {
            rows[r].djn_f += cells[c].djn_f;
            rows[r].mov_i += cells[c].mov_i;
        }
    }
    // Stops at the shorter list, so neither index runs past its end.
    for (std::size_t i = 0; i < run.files.size() && i < paths.size(); ++i) {
        std::uint32_t index = run.files[i].warrior_index;
        if (index >= n) {
            continue;  // a run without failure has none; nothing to label then
        }
        warrior_row& row = rows[index];
        // files is extended only after the label, so an empty list marks the first path, which
        // takes no separator.
        if (!row.files.empty()) {
            row.label.append(LABEL_SEPARATOR);
        }
        row.label.append(paths[i]);
        row.files.push_back(i);
        row.instructions += run.files[i].instruction_count;
    }
    for (warrior_row& row : rows) {
        // A warrior that no file carries still gets a name, such as "#3", and its instruction sum
        // stays 0.
        if (row.files.empty()) {
            std::string label(1, '#');
            label.append(std::to_string(row.index));
            row.label = std::move(label);
        }
    }
    return rows;
}

}  // namespace redtrace
