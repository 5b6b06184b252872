// The trace files of a run's folder, as entries of the command's output set.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <vector>

#include "common/status.h"
#include "programs/run_output/output_set.h"

namespace redtrace {

// DIR/K-STEM.trc for each warrior file: K is the index zero-padded to the digits of n - 1,
// STEM the file name without folder and extension.
std::vector<std::string> trace_file_names(const std::string& dir, std::span<const std::string> warrior_files);

// Creates `dir` if missing and adds one entry per warrior to `set`, each starting with its trace
// header, in warrior order from index `first`. Fails, adding nothing, when the folder cannot be
// made or holds a .trc file that is not one of the names (a folder holds one run).
status add_trace_files(output_set& set, const std::string& dir, std::span<const std::string> warrior_files,
                       std::size_t& first);

}  // namespace redtrace
