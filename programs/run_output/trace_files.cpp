// Trace files under temporary names until the whole run has succeeded.
#include "programs/run_output/trace_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "tracefile/trace_writer.h"

namespace redtrace {

namespace {

std::string stem_of(const std::string& path)
{
    return std::filesystem::path(path).stem().string();
}

// "cannot write trace FILE" for a trace, "cannot write FILE" for the run's record.
std::string cannot_write(const std::string& final_path)
{
    return std::filesystem::path(final_path).extension() == ".trc" ? "cannot write trace " + final_path
                                                                    : "cannot write " + final_path;
}

status write_failure(const std::string& final_path, int error)
{
    return status_error(error_code::output_files, cannot_write(final_path) + ": " + std::strerror(error));
}

status create_empty(const std::string& temporary_path, const std::string& final_path)
{
    int fd = ::open(temporary_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0 || ::close(fd) != 0) {
        return status_error(error_code::output_files, "cannot create " + final_path + ": " + std::strerror(errno));
    }
    return status_ok();
}

bool write_all(int fd, std::span<const unsigned char> bytes)
{
    while (!bytes.empty()) {
        ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        bytes = bytes.subspan(static_cast<std::size_t>(written));
    }
    return true;
}

// Appends warrior k's waiting records and then `more` to its temporary file, which is open only
// for this call, and empties the waiting records.
status append_pending(trace_file_set& set, std::size_t k, std::span<const unsigned char> more)
{
    std::vector<unsigned char> waiting;
    waiting.swap(set.pending[k]);  // also gives the memory back: most warriors wait long for more
    set.pending_bytes -= waiting.size();
    if (waiting.empty() && more.empty()) {
        return status_ok();
    }
    int fd = ::open(set.temporary_paths[k].c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    if (fd < 0) {
        return write_failure(set.final_paths[k], errno);
    }
    bool written = write_all(fd, waiting) && write_all(fd, more);
    int error = errno;
    if (::close(fd) != 0 && written) {
        written = false;
        error = errno;
    }
    return written ? status_ok() : write_failure(set.final_paths[k], error);
}

status append_all_pending(trace_file_set& set)
{
    for (std::size_t k = 0; k < set.pending.size(); ++k) {
        status appended = append_pending(set, k, {});
        if (!appended.ok()) {
            return appended;
        }
    }
    return status_ok();
}

status discarded_failure()
{
    return status_error(error_code::output_files, "the trace files of this run were discarded");
}

void discard_locked(trace_file_set& set)
{
    if (set.discarded) {
        return;
    }
    set.discarded = true;
    for (const std::string& path : set.temporary_paths) {
        ::unlink(path.c_str());
    }
    set.pending.clear();
    set.pending_bytes = 0;
}

// A trace file in `dir` that this run will not replace would be read with this run's traces by
// trace-stats DIR/*.trc: the run is refused before anything is written.
status check_no_other_traces(const std::string& dir, std::span<const std::string> final_paths)
{
    std::error_code ec;
    std::vector<std::string> others;
    for (std::filesystem::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        const std::filesystem::path& path = it->path();
        if (path.extension() != ".trc" || it->is_directory(ec)) {
            continue;
        }
        bool replaced = false;
        for (const std::string& final_path : final_paths) {
            replaced = replaced || std::filesystem::path(final_path).filename() == path.filename();
        }
        if (!replaced) {
            others.push_back(path.string());
        }
    }
    if (ec) {
        return status_error(error_code::output_files, "cannot read directory " + dir + ": " + ec.message());
    }
    if (others.empty()) {
        return status_ok();
    }
    std::sort(others.begin(), others.end());
    return status_error(error_code::output_files,
                        others.front() + " is not a trace of this run: use an empty folder for --out");
}

}  // namespace

std::vector<std::string> trace_file_names(const std::string& dir, std::span<const std::string> warrior_files)
{
    const std::size_t width = std::to_string(warrior_files.empty() ? 0 : warrior_files.size() - 1).size();
    std::vector<std::string> names;
    for (std::size_t k = 0; k < warrior_files.size(); ++k) {
        std::string index = std::to_string(k);
        index.insert(0, width - index.size(), '0');
        names.push_back((std::filesystem::path(dir) / (index + "-" + stem_of(warrior_files[k]) + ".trc")).string());
    }
    return names;
}

status trace_files_open(trace_file_set& set, const std::string& dir, std::span<const std::string> warrior_files,
                        const std::string& record_name)
{
    std::lock_guard guard(set.lock);
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec || !std::filesystem::is_directory(dir)) {
        return status_error(error_code::output_files, "cannot create directory " + dir +
                                                   (ec ? ": " + ec.message() : ": not a directory"));
    }
    set.final_paths = trace_file_names(dir, warrior_files);
    if (status others = check_no_other_traces(dir, set.final_paths); !others.ok()) {
        return others;
    }
    if (!record_name.empty()) {
        set.final_paths.push_back((std::filesystem::path(dir) / record_name).string());
    }
    for (const std::string& path : set.final_paths) {
        std::filesystem::file_status st = std::filesystem::symlink_status(path, ec);
        if (std::filesystem::exists(st) && !std::filesystem::is_regular_file(st)) {
            return status_error(error_code::output_files, cannot_write(path) + ": not a regular file");
        }
    }
    // Every name is known before the first file is made, so a cleanup at any moment finds them all.
    const std::string pid = std::to_string(static_cast<long>(getpid()));
    for (const std::string& path : set.final_paths) {
        set.temporary_paths.push_back(path + ".tmp" + pid);
        set.backup_paths.push_back(path + ".old" + pid);
    }
    set.pending.resize(set.final_paths.size());
    for (std::size_t k = warrior_files.size(); k < set.final_paths.size(); ++k) {
        if (status created = create_empty(set.temporary_paths[k], set.final_paths[k]); !created.ok()) {
            discard_locked(set);
            return created;
        }
    }
    for (std::size_t k = 0; k < warrior_files.size(); ++k) {
        trace_writer header;
        status created = trace_writer_open(header, set.temporary_paths[k].c_str(), static_cast<std::uint32_t>(k));
        if (header.file != nullptr) {
            status closed = trace_writer_close(header);
            if (created.ok()) {
                created = closed;
            }
        }
        if (!created.ok()) {
            discard_locked(set);
            return created;
        }
    }
    return status_ok();
}

status trace_files_write(trace_file_set& set, std::size_t k, std::span<const unsigned char> records)
{
    std::lock_guard guard(set.lock);
    if (set.discarded) {
        return discarded_failure();
    }
    std::vector<unsigned char>& waiting = set.pending[k];
    if (waiting.size() + records.size() > set.pending_per_file_limit) {
        return append_pending(set, k, records);
    }
    waiting.insert(waiting.end(), records.begin(), records.end());
    set.pending_bytes += records.size();
    return set.pending_bytes > set.pending_total_limit ? append_all_pending(set) : status_ok();
}

status trace_files_commit(trace_file_set& set)
{
    std::lock_guard guard(set.lock);
    if (set.discarded) {
        return discarded_failure();
    }
    status failure = append_all_pending(set);
    if (!failure.ok()) {
        discard_locked(set);
        return failure;
    }

    // A previous run's file is kept under its backup name until all new files are in place. A
    // hard link leaves the final name holding the old file meanwhile; a file system without
    // links gets the file moved instead, and its final name is empty until the new file comes.
    enum class backup { none, linked, moved };
    const std::size_t n = set.final_paths.size();
    std::vector<backup> backups(n, backup::none);
    for (std::size_t k = 0; k < n && failure.ok(); ++k) {
        struct stat st {};
        if (::lstat(set.final_paths[k].c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
            continue;  // nothing to keep; a directory put there since the start fails the rename below
        }
        const char* kept = set.backup_paths[k].c_str();
        ::unlink(kept);  // a leftover of an earlier process with the same id
        if (::link(set.final_paths[k].c_str(), kept) == 0) {
            backups[k] = backup::linked;
        } else if (std::rename(set.final_paths[k].c_str(), kept) == 0) {
            backups[k] = backup::moved;
        } else {
            failure = write_failure(set.final_paths[k], errno);
        }
    }
    std::size_t renamed = 0;
    for (; failure.ok() && renamed < n; ++renamed) {
        if (std::rename(set.temporary_paths[renamed].c_str(), set.final_paths[renamed].c_str()) != 0) {
            failure = write_failure(set.final_paths[renamed], errno);
            break;
        }
    }

    for (std::size_t k = 0; k < n; ++k) {
        const char* final_path = set.final_paths[k].c_str();
        const char* kept = set.backup_paths[k].c_str();
        if (failure.ok()) {
            if (backups[k] != backup::none) {
                ::unlink(kept);
            }
            continue;
        }
        if (backups[k] == backup::moved || (backups[k] == backup::linked && k < renamed)) {
            std::rename(kept, final_path);
        } else if (backups[k] == backup::linked) {
            ::unlink(kept);
        } else if (k < renamed) {
            ::unlink(final_path);
        }
        if (k >= renamed) {
            ::unlink(set.temporary_paths[k].c_str());
        }
    }
    // Whatever happened, no temporary file is left to remove.
    set.discarded = true;
    return failure;
}

void trace_files_discard(trace_file_set& set)
{
    std::lock_guard guard(set.lock);
    discard_locked(set);
}

}  // namespace redtrace
