// The rows of every stats output: one per warrior index, labelled by the files that carry it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "report/trace_run.h"

namespace redtrace {

constexpr std::string_view LABEL_SEPARATOR = " + ";  // between the names of one row's files

// Warrior `index` of a run. A row is a warrior, not an argument position: the files whose
// header carries `index` label it (in argument order), so the order of the arguments does not
// matter, and several files of one warrior add into one row.
struct warrior_row {
    std::uint32_t index;
    std::vector<std::size_t> files;  // argument positions of the files carrying this index
    std::string label;               // their paths joined by LABEL_SEPARATOR, or "#index"
    std::uint64_t djn_f;             // DJN.F over every peer (the row of the pair matrix)
    std::uint64_t mov_i;             // MOV.I over every peer
    std::uint64_t instructions;      // execution codes in all its files
};

// One row per warrior index 0 .. run.warrior_count - 1. `paths` are the run's file arguments
// (run.files[i] belongs to paths[i]); the run must have no failure.
std::vector<warrior_row> make_warrior_rows(const trace_run& run, std::span<const char* const> paths);

}  // namespace redtrace
