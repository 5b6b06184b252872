// A battle run's folder: its record and the traces it names.
#include "stats/run_folder.h"

#include <filesystem>
#include <system_error>

namespace redtrace {

status read_run_folder(const std::string& folder, run_folder& out)
{
    out.record_path = (std::filesystem::path(folder) / RUN_RECORD_NAME).string();
    status read = read_run_record(out.record_path, out.record);
    if (!read.ok()) {
        return read;
    }
    if (!out.record.has_files) {
        return status_error(error_code::run_record_bad,
                            out.record_path + ": names no trace files (not the record of a run with --out)");
    }
    out.trace_paths.clear();
    for (std::size_t w = 0; w < out.record.warriors.size(); ++w) {
        // read_run_record has checked that each is a plain file name in the folder.
        const std::string& name = out.record.warriors[w].trace;
        const std::string where = "warriors[" + std::to_string(w) + "].trace";
        std::string path = (std::filesystem::path(folder) / name).string();
        std::error_code failure;
        if (!std::filesystem::is_regular_file(path, failure)) {
            return status_error(error_code::trace_cannot_open,
                                path + ": no such trace file (named by " + out.record_path + " as " + where + ")");
        }
        out.trace_paths.push_back(std::move(path));
    }
    return status_ok();
}

status check_run_folder_traces(const run_folder& folder, const trace_run& run)
{
    for (std::size_t w = 0; w < run.files.size() && w < folder.trace_paths.size(); ++w) {
        if (run.files[w].warrior_index != w) {
            return status_error(error_code::run_record_bad,
                                folder.trace_paths[w] + ": carries warrior index " +
                                    std::to_string(run.files[w].warrior_index) + ", but " + folder.record_path +
                                    " gives it to warrior " + std::to_string(w));
        }
    }
    return status_ok();
}

void label_rows_by_name(const run_record& record, std::vector<warrior_row>& rows)
{
    for (warrior_row& row : rows) {
        if (row.index < record.warriors.size()) {
            row.label = record.warriors[row.index].name;
        }
    }
}

}  // namespace redtrace
