// A run's folder (trace-battle --out, trace-merge OUT): its record and the traces it names, each a regular file inside
// it; the one reader every command uses.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/status.h"
#include "runrecord/run_record.h"

namespace redtrace {

// The largest record read. A record grows by a few hundred bytes a warrior and by a line of its
// listing per instruction: 64 MiB holds tens of thousands of warriors, and keeps a crafted or
// endless file (a link to a device) from costing more than that.
inline constexpr std::uint64_t RUN_RECORD_MAX_BYTES = std::uint64_t{64} << 20;

struct run_folder {
    std::string record_path;  // FOLDER/battle.json
    run_record record;
    std::vector<std::string> trace_paths;  // by warrior index: FOLDER/TRACE
    std::string rounds_log_path;           // FOLDER/ROUNDS_LOG when the record names one, else empty
};

// Whether the caller reads the traces (trace-stats, trace-merge) or only the record (trace-replay).
enum class folder_traces : bool { read, unread };

// Reads FOLDER/battle.json (read_run_record) and checks that the record names its traces
// (run_record_bad: "names no trace files"), each under its own name (run_record_bad), and, when
// they are to be read, that each is a regular file in the folder: a missing trace fails with
// trace_cannot_open, a symbolic link or anything but a regular file (a FIFO, a device) with
// run_record_bad, the message naming the file, the warrior's member and the record; a trace whose
// header gives it to another warrior fails with run_record_bad ("carries warrior index"). Of the
// traces nothing but their headers is read. The rounds log the record names (a record written
// before the folder held one names none) is checked with the traces: a regular file in the folder,
// not one of the traces.
status read_run_folder(const std::string& folder, run_folder& out, folder_traces traces = folder_traces::read);

}  // namespace redtrace
