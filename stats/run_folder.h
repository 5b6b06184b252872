// A battle run's folder (runrecord/run_folder.h) against its traces as read: their headers checked, their rows
// labelled.
#pragma once

#include <string>
#include <vector>

#include "common/status.h"
#include "report/trace_run.h"
#include "runrecord/run_folder.h"
#include "stats/warrior_rows.h"

namespace redtrace {

// Checks that each trace of the folder, read into `run` (run_trace_files of the trace_paths,
// without failure), carries in its header the index of the warrior the record gives it to
// (run_record_bad, naming the file and the record).
status check_run_folder_traces(const run_folder& folder, const trace_run& run);

// Labels each row with its warrior's name from the record (rows carry warrior indices).
void label_rows_by_name(const run_record& record, std::vector<warrior_row>& rows);

}  // namespace redtrace
