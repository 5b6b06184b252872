// The rounds log of trace-battle: one CSV line per round, under a temporary name until the run succeeds.
#pragma once

#include <cstdint>
#include <mutex>
#include <span>
#include <string>
#include <string_view>

#include "common/pairing_result.h"
#include "common/status.h"
#include "runrecord/rounds_log_format.h"

namespace redtrace {

// The lines wait in `pending` and go to the open temporary file by the mebibyte. Every call
// takes `lock`, so the interrupt cleanup may call rounds_log_discard at any moment.
struct rounds_log_file {
    std::string final_path;
    std::string temporary_path;  // FINAL.tmpPID
    int fd = -1;
    std::string pending;
    bool discarded = false;
    bool committed = false;
    std::mutex lock;
};

// Creates the temporary file beside `path` and writes the header into memory.
status rounds_log_open(rounds_log_file& log, const std::string& path);

// Adds the lines of one pairing (in play order).
status rounds_log_write(rounds_log_file& log, std::uint64_t pairing, const pairing_result& r,
                        std::span<const round_record> rounds);

// Adds lines already formatted (whole lines, in play order).
status rounds_log_write_lines(rounds_log_file& log, std::string_view lines);

// Writes what waits and closes the temporary file; the file stays under its temporary name.
status rounds_log_finish(rounds_log_file& log);

// Renames the finished temporary file to the final name.
status rounds_log_commit(rounds_log_file& log);

// Closes and removes the temporary file; later calls fail without touching it.
void rounds_log_discard(rounds_log_file& log);

}  // namespace redtrace
