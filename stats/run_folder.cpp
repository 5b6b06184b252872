// A battle run's folder against its traces as read.
#include "stats/run_folder.h"

namespace redtrace {

// Matches a run's traces and rows to its record: the first trace file whose warrior index differs
// from its place ends the check with an error, and rows take their labels from the record's
// warrior names.
status check_run_folder_traces(const run_folder& folder, const trace_run& run)
{
    for (std::size_t w = 0; w < run.files.size() && w < folder.trace_paths.size(); ++w) {
        if (run.files[w].warrior_index != w) {
            return status_error(error_code::run_record_bad, folder.trace_paths[w] + ": carries warrior index " +
                                                                std::to_string(run.files[w].warrior_index) + ", but " +
                                                                folder.record_path + " gives it to warrior " +
                                                                std::to_string(w));
        }
    }
    return status_ok();
}

void label_rows_by_name(const run_record& record, std::vector<warrior_row>& rows)
{
    for (warrior_row& row : rows) {
        // A row whose index lies beyond the record keeps the label it had.
        if (row.index < record.warriors.size()) {
            row.label = record.warriors[row.index].name;
        }
    }
}

}  // namespace redtrace
