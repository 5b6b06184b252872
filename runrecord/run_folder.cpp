// A run's folder: its record and the traces it names, none of them followed out of the folder.
#include "runrecord/run_folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>

#include "tracefile/trace_format.h"

namespace redtrace {

namespace {

// check_trace's warrior index for the rounds log.
constexpr std::size_t ROUNDS_LOG_OWNER = SIZE_MAX;

// Opens the trace (or the rounds log, w == ROUNDS_LOG_OWNER) without following a link and without waiting on a FIFO,
// and checks on the descriptor that it is a regular file whose header gives it to warrior `w`, so that the readers
// after this one (which size their work by the number of warriors) start only on a folder whose
// traces belong together. A file too short for a header is left to the trace reader's message.
status check_trace(const std::string& path, std::size_t w, const std::string& named, const std::string& record_path)
{
    const char* what = w == ROUNDS_LOG_OWNER ? "rounds log" : "trace file";
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        if (error == ENOENT) {
            return status_error(error_code::trace_cannot_open, path + ": no such " + what + named);
        }
        if (error == ELOOP) {
            return status_error(error_code::run_record_bad,
                                path + ": a symbolic link, not a " + what + " in the run's folder" + named);
        }
        return status_error(error_code::trace_cannot_open, "cannot read " + path + ": " + std::strerror(error) + named);
    }
    struct stat st {};
    status result;
    unsigned char header[TRACE_FIELD_SIZE];
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        result = status_error(error_code::run_record_bad, path + ": not a regular file" + named);
    } else if (w == ROUNDS_LOG_OWNER) {
        // The rounds log has no header of this kind: being a regular file is all that is checked here.
    } else if (::pread(fd, header, sizeof header, 0) == static_cast<ssize_t>(sizeof header)) {
        std::uint32_t index = 0;
        for (std::size_t k = sizeof header; k-- > 0;) {  // warrior_index, little-endian
            index = (index << 8) | header[k];
        }
        if (index != w) {
            result = status_error(error_code::run_record_bad, path + ": carries warrior index " +
                                                                  std::to_string(index) + ", but " + record_path +
                                                                  " gives it to warrior " + std::to_string(w));
        }
    }
    ::close(fd);
    return result;
}

}  // namespace

status read_run_folder(const std::string& folder, run_folder& out, folder_traces traces)
{
    out.record_path = (std::filesystem::path(folder) / RUN_RECORD_NAME).string();
    out.trace_paths.clear();
    out.rounds_log_path.clear();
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
            return status_error(error_code::run_record_bad, out.record_path + ": warriors[" + std::to_string(w) +
                                                                "].trace: " + std::string(at->first) +
                                                                " is the trace of warriors[" +
                                                                std::to_string(at->second) + "] too");
        }
    }
    if (out.record.has_rounds_log) {
        if (const auto at = owners.find(out.record.rounds_log); at != owners.end()) {
            return status_error(error_code::run_record_bad, out.record_path + ": rounds_log: " + out.record.rounds_log +
                                                                " is the trace of warriors[" +
                                                                std::to_string(at->second) + "]");
        }
        out.rounds_log_path = (std::filesystem::path(folder) / out.record.rounds_log).string();
        if (traces == folder_traces::read) {
            const std::string named = " (named by " + out.record_path + " as rounds_log)";
            if (status checked = check_trace(out.rounds_log_path, ROUNDS_LOG_OWNER, named, out.record_path);
                !checked.ok()) {
                return checked;
            }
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
        if (status checked = check_trace(path, w, named, out.record_path); !checked.ok()) {
            return checked;
        }
        out.trace_paths.push_back(std::move(path));
    }
    return status_ok();
}

}  // namespace redtrace
