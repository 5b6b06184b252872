// A run's folder: its record and the traces it names, none of them followed out of the folder.
#include "runrecord/run_folder.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>

namespace redtrace {

status read_run_folder(const std::string& folder, run_folder& out, folder_traces traces)
{
    out.record_path = (std::filesystem::path(folder) / RUN_RECORD_NAME).string();
    out.trace_paths.clear();
    status read = read_run_record(out.record_path, out.record);
    if (!read.ok()) {
        return read;
    }
    if (!out.record.has_files) {
        return status_error(error_code::run_record_bad,
                            out.record_path + ": names no trace files (not the record of a run with --out)");
    }
    // Two warriors naming one file would read it twice and could not both own it.
    std::map<std::string_view, std::size_t> owners;
    for (std::size_t w = 0; w < out.record.warriors.size(); ++w) {
        const auto [at, added] = owners.emplace(out.record.warriors[w].trace, w);
        if (!added) {
            return status_error(error_code::run_record_bad,
                                out.record_path + ": warriors[" + std::to_string(w) + "].trace: " +
                                    std::string(at->first) + " is the trace of warriors[" +
                                    std::to_string(at->second) + "] too");
        }
    }
    out.trace_paths.reserve(out.record.warriors.size());
    for (std::size_t w = 0; w < out.record.warriors.size(); ++w) {
        // read_run_record has checked that each is a plain file name in the folder; lstat sees a
        // link itself, so nothing outside the folder is looked at.
        std::string path = (std::filesystem::path(folder) / out.record.warriors[w].trace).string();
        const std::string named = " (named by " + out.record_path + " as warriors[" + std::to_string(w) + "].trace)";
        if (traces == folder_traces::unread) {
            out.trace_paths.push_back(std::move(path));
            continue;
        }
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0) {
            if (errno == ENOENT) {
                return status_error(error_code::trace_cannot_open, path + ": no such trace file" + named);
            }
            return status_error(error_code::trace_cannot_open,
                                "cannot read " + path + ": " + std::strerror(errno) + named);
        }
        if (S_ISLNK(st.st_mode)) {
            return status_error(error_code::run_record_bad,
                                path + ": a symbolic link, not a trace file in the run's folder" + named);
        }
        if (!S_ISREG(st.st_mode)) {
            return status_error(error_code::run_record_bad, path + ": not a regular file" + named);
        }
        out.trace_paths.push_back(std::move(path));
    }
    return status_ok();
}

}  // namespace redtrace
