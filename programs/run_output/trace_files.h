// The trace files of a run: written under temporary names, renamed into place only on success.
#pragma once

#include <cstddef>
#include <mutex>
#include <span>
#include <string>
#include <vector>

#include "common/status.h"

namespace redtrace {

// Records wait in memory and are appended to a warrior's temporary file by opening it, writing
// and closing it again, so a run holds at most one trace file open whatever the number of
// warriors. Every call takes `lock`, so another thread (the interrupt cleanup) may call
// trace_files_discard at any moment and leave no file behind.
struct trace_file_set {
    std::vector<std::string> final_paths;
    std::vector<std::string> temporary_paths;  // FINAL.tmpPID, known before the first is created
    std::vector<std::string> backup_paths;     // FINAL.oldPID: a previous run's file while committing
    std::vector<std::vector<unsigned char>> pending;  // encoded records not yet appended, by warrior
    std::size_t pending_bytes = 0;
    bool discarded = false;  // after trace_files_discard no call touches the files again
    // Bounds of the records held in memory: one warrior's, and all warriors' together.
    std::size_t pending_per_file_limit = std::size_t{1} << 20;
    std::size_t pending_total_limit = std::size_t{64} << 20;
    std::mutex lock;
};

// DIR/K-STEM.trc for each warrior file: K is the index zero-padded to the digits of n - 1,
// STEM the file name without folder and extension.
std::vector<std::string> trace_file_names(const std::string& dir, std::span<const std::string> warrior_files);

// Creates `dir` if missing and creates one temporary file per warrior beside its final name,
// holding the warrior index. Fails, leaving nothing behind, when the directory cannot be made,
// a final name is taken by something other than a regular file, `dir` holds a .trc file that is
// not one of the final names (a folder holds one run), or a file cannot be created.
// With a `record_name`, DIR/RECORD_NAME is one more file of the set, after the traces: created
// empty, written with trace_files_write at index warrior_files.size() and committed with them.
status trace_files_open(trace_file_set& set, const std::string& dir, std::span<const std::string> warrior_files,
                        const std::string& record_name = {});

// Appends encoded records to warrior k's file (or bytes to the record) (possibly later: they may wait in memory).
status trace_files_write(trace_file_set& set, std::size_t k, std::span<const unsigned char> records);

// Writes what waits in memory and puts every file under its final name. A previous run's file
// is kept as FINAL.oldPID (a hard link, or renamed where links are refused) until every new
// file is in place, then removed. On any failure every final name holds what it held before
// the call, and no temporary or backup file is left.
status trace_files_commit(trace_file_set& set);

// Removes every temporary file (after a failed or interrupted run). Later calls fail without
// touching the files.
void trace_files_discard(trace_file_set& set);

}  // namespace redtrace
