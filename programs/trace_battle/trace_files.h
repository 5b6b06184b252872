// The trace files of a run: written under temporary names, renamed into place only on success.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "common/status.h"
#include "tracefile/trace_writer.h"

namespace redtrace {

struct trace_file_set {
    std::vector<std::string> final_paths;
    std::vector<std::string> temporary_paths;
    std::vector<trace_writer> writers;
};

// DIR/K-STEM.trc for each warrior file: K is the index zero-padded to the digits of n - 1,
// STEM the file name without folder and extension.
std::vector<std::string> trace_file_names(const std::string& dir, std::span<const std::string> warrior_files);

// Creates `dir` if missing and opens one temporary file per warrior beside its final name,
// writing the warrior index. Fails, leaving nothing behind, when the directory cannot be made,
// a final name is taken by something other than a regular file, or a file cannot be created.
status trace_files_open(trace_file_set& set, const std::string& dir, std::span<const std::string> warrior_files);

// Appends encoded records to warrior k's file.
status trace_files_write(trace_file_set& set, std::size_t k, std::span<const unsigned char> records);

// Closes every file and renames each onto its final name. On any failure nothing is left under
// the temporary names, nor under the final names renamed by this call.
status trace_files_commit(trace_file_set& set);

// Closes and removes every temporary file (after a failed run).
void trace_files_discard(trace_file_set& set);

}  // namespace redtrace
