// Hand-built runs for the stats tests: a trace_run value with chosen tallies.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/names.h"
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

// Two warriors given in reverse order, a hostile name, full 64-bit counters, an unnamed code.
inline trace_run full_range_run()
{
    trace_run run = make_run({1, 0});
    run.files[0].instruction_count = 7;
    run.files[1].instruction_count = UINT64_MAX - 10;
    test::cell(run, 0, 1) = {UINT64_MAX, 0};
    test::cell(run, 1, 1) = {2, 3};
    run.histogram[exec_code(2, 6)] = 3;   // MOV.I
    run.histogram[exec_code(3, 0)] = 2;   // DJN.F
    run.histogram[exec_code(17, 4)] = 1;  // STP.BA
    run.histogram[exec_code(1, 7)] = 5;   // no name: modifier 7
    run.histogram[150] = 4;               // no name: opcode 18
    run.instruction_count = 15;
    run.checksum = 4294967295u;
    run.physical_bytes = 123;
    run.logical_bytes = UINT64_MAX;
    return run;
}

// The paths of full_range_run's files, the second one hostile.
inline const char* const FULL_RANGE_PATHS[] = {"b.trc", "<a>,\"x\"\n.trc"};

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
