// Hand-built runs for the stats tests: a trace_run value with chosen tallies.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "report/trace_run.h"

namespace redtrace::test {

// A run of the files with these warrior indices (one per file, n = their number), all counts 0.
inline trace_run make_run(std::initializer_list<std::uint32_t> file_indices)
{
    trace_run run;
    run.warrior_count = static_cast<std::uint32_t>(file_indices.size());
    run.pair_matrix.assign(static_cast<std::size_t>(run.warrior_count) * run.warrior_count, pair_cell{0, 0});
    for (std::uint32_t index : file_indices) {
        run.files.push_back(trace_file_summary{index, 0});
    }
    return run;
}

inline pair_cell& cell(trace_run& run, std::size_t warrior, std::size_t peer)
{
    return run.pair_matrix[warrior * run.warrior_count + peer];
}

// Occurrences of `needle` in `text`.
inline std::size_t count_of(std::string_view text, std::string_view needle)
{
    std::size_t count = 0;
    for (std::size_t at = text.find(needle); at != std::string_view::npos; at = text.find(needle, at + needle.size())) {
        ++count;
    }
    return count;
}

}  // namespace redtrace::test
