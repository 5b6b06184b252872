// A command's output files, written together: all put in place when the command succeeds, none
// when it fails or is interrupted.
#pragma once

#include <cstddef>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/status.h"
#include "programs/run_output/output_path.h"

namespace redtrace {

// One output. A replaced entry is written to a temporary file beside its final name, made with an
// unpredictable name and created exclusively without following links, and renamed over the final
// name at the commit. A direct entry (standard output, a FIFO, a device) is written as the bytes
// come and has nothing to rename.
struct output_entry {
    std::string name;   // as the command was given it: messages use it
    std::string label;  // what it is in messages: "cannot write " LABEL NAME, e.g. "trace ", "rounds log "
    output_rules rules = output_rules::single_file;
    output_place place;                  // found by output_set_open
    std::string temporary_path;          // replaced: FINAL.tmpXXXXXX once created
    std::string backup_path;             // replaced: FINAL.oldXXXXXX, a previous file while committing
    int fd = -1;                         // direct: open from output_set_open to the end
    std::vector<unsigned char> pending;  // bytes not yet written
};

// Bytes wait in memory and go to a replaced entry's temporary file by opening it, appending and
// closing it again, so a set holds at most one temporary file open whatever its number of
// entries. Every call takes `lock`, so another thread (the interrupt cleanup) may call
// output_set_discard at any moment and leave no file behind.
struct output_set {
    std::vector<output_entry> entries;
    std::size_t pending_bytes = 0;
    bool opened = false;
    bool finished = false;  // committed or discarded: no call touches the files again
    // Bounds of the bytes held in memory: one entry's, and all entries' together.
    std::size_t pending_per_file_limit = std::size_t{1} << 20;
    std::size_t pending_total_limit = std::size_t{64} << 20;
    // The part after FINAL.tmp and FINAL.old: six random letters and digits, unless a test draws it.
    std::string (*name_part)() = nullptr;
    std::mutex lock;
};

// Adds an entry before the set is opened; `first` are its first bytes. Returns its index.
std::size_t output_set_add(output_set& set, const std::string& name, output_rules rules, const std::string& label,
                           std::string_view first = {});

// Checks every entry before making anything (a folder, or for a run's file anything but a
// regular file, at a name is refused, and so is a file that two entries would replace), then creates the temporary
// files and opens the direct entries (a FIFO waits here for its reader). On failure nothing is left behind.
status output_set_open(output_set& set);

// Appends bytes to entry k (possibly later: they may wait in memory).
status output_set_write(output_set& set, std::size_t k, std::span<const unsigned char> bytes);
status output_set_write(output_set& set, std::size_t k, std::string_view text);

// Writes what waits and puts every replaced entry under its final name, in the order of the
// entries. A previous file is kept under a backup name (a hard link, or renamed where links are
// refused) until every new file is in place, then removed. On any failure every final name holds
// what it held before the call and no temporary or backup file is left.
status output_set_commit(output_set& set);

// Removes every temporary file (after a failed or interrupted run). Later calls fail without
// touching the files.
void output_set_discard(output_set& set);

}  // namespace redtrace
