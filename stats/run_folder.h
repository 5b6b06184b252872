// A battle run's folder (trace-battle --out): its record and the paths of the traces it names.
#pragma once

#include <string>
#include <vector>

#include "common/status.h"
#include "report/trace_run.h"
#include "runrecord/run_record.h"
#include "stats/warrior_rows.h"

namespace redtrace {

struct run_folder {
    std::string record_path;               // FOLDER/battle.json
    run_record record;
    std::vector<std::string> trace_paths;  // by warrior index: FOLDER/TRACE
};

// Reads FOLDER/battle.json (read_run_record: its errors name the file and the member at fault,
// and it checks that each trace is a plain file name) and checks that the record names traces
// (run_record_bad) and that each of them exists in the folder (trace_cannot_open, naming the
// file, the warrior's member and the record).
status read_run_folder(const std::string& folder, run_folder& out);

// Checks that each trace of the folder, read into `run` (run_trace_files of the trace_paths,
// without failure), carries in its header the index of the warrior the record gives it to
// (run_record_bad, naming the file and the record).
status check_run_folder_traces(const run_folder& folder, const trace_run& run);

// Labels each row with its warrior's name from the record (rows carry warrior indices).
void label_rows_by_name(const run_record& record, std::vector<warrior_row>& rows);

}  // namespace redtrace
