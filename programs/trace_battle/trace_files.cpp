// Trace files under temporary names until the whole run has succeeded.
#include "programs/trace_battle/trace_files.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace redtrace {

namespace {

// Keeps the traces of a run under temporary names until every file is closed, then renames them
// one after another. trace_files_open fills the set, in which index k means the same warrior in
// final_paths, temporary_paths and writers, and trace_files_write appends by that index. A run
// then ends with either trace_files_commit or trace_files_discard, and both empty the list of
// temporary paths.
std::string stem_of(const std::string& path)
{
    return std::filesystem::path(path).stem().string();
}

}  // namespace

std::vector<std::string> trace_file_names(const std::string& dir, std::span<const std::string> warrior_files)
{
    // The width is that of the largest index: 11 warriors end at 10, so the width is 2 and index 3
    // becomes "03". The test for an empty list keeps size() - 1 from wrapping around.
    const std::size_t width = std::to_string(warrior_files.empty() ? 0 : warrior_files.size() - 1).size();
    std::vector<std::string> names;
    for (std::size_t k = 0; k < warrior_files.size(); ++k) {
        std::string index = std::to_string(k);
        index.insert(0, width - index.size(), '0');
        // The index keeps names apart when stems are equal: a/x.red and b/x.red become 0-x.trc and
        // 1-x.trc.
        names.push_back((std::filesystem::path(dir) / (index + "-" + stem_of(warrior_files[k]) + ".trc")).string());
    }
    return names;
}

status trace_files_open(trace_file_set& set, const std::string& dir, std::span<const std::string> warrior_files)
{
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec || !std::filesystem::is_directory(dir)) {
        return status_error(error_code::output_files, "cannot create directory " + dir +
                                                   (ec ? ": " + ec.message() : ": not a directory"));
    }
    set.final_paths = trace_file_names(dir, warrior_files);
    for (const std::string& path : set.final_paths) {
        // symlink_status does not follow links, so a symbolic link at a final name is refused too,
        // while a missing name passes. Every name is checked before the first temporary file is
        // created.
        std::filesystem::file_status st = std::filesystem::symlink_status(path, ec);
        if (std::filesystem::exists(st) && !std::filesystem::is_regular_file(st)) {
            return status_error(error_code::output_files, "cannot write trace " + path + ": not a regular file");
        }
    }
    // The process id keeps two runs into the same folder from sharing temporary files. The suffix
    // goes on the final path, so the later rename stays within one directory.
    const std::string suffix = ".tmp" + std::to_string(static_cast<long>(getpid()));
    set.writers.resize(set.final_paths.size());
    for (std::size_t k = 0; k < set.final_paths.size(); ++k) {
        // The path is listed before the file is opened, so the discard below also covers whatever
        // a failed open left behind.
        set.temporary_paths.push_back(set.final_paths[k] + suffix);
        status opened = trace_writer_open(set.writers[k], set.temporary_paths.back().c_str(),
                                          static_cast<std::uint32_t>(k));
        if (!opened.ok()) {
            trace_files_discard(set);
            return opened;
        }
    }
    return status_ok();
}

status trace_files_write(trace_file_set& set, std::size_t k, std::span<const unsigned char> records)
{
    return trace_writer_write_encoded(set.writers[k], records);
}

status trace_files_commit(trace_file_set& set)
{
    status failure;
    // Every writer is closed even after one fails, and the first error is kept. This comes before
    // the renames so that a close that fails stops the run while the final names are still
    // untouched.
    for (trace_writer& writer : set.writers) {
        status closed = trace_writer_close(writer);
        if (failure.ok() && !closed.ok()) {
            failure = closed;
        }
    }
    std::size_t renamed = 0;
    for (; failure.ok() && renamed < set.final_paths.size(); ++renamed) {
        if (std::rename(set.temporary_paths[renamed].c_str(), set.final_paths[renamed].c_str()) != 0) {
            failure = status_error(error_code::output_files, "cannot write trace " + set.final_paths[renamed] + ": " +
                                                          std::strerror(errno));
            // Leaving here skips the increment, so `renamed` counts the successful renames. If the
            // third fails it is 2: final files 0 and 1 are removed, and temporary files from 2 on.
            // After a failed close it is 0 and all the temporary files go.
            break;
        }
    }
    if (!failure.ok()) {
        for (std::size_t k = 0; k < renamed; ++k) {
            std::remove(set.final_paths[k].c_str());
        }
        for (std::size_t k = renamed; k < set.temporary_paths.size(); ++k) {
            std::remove(set.temporary_paths[k].c_str());
        }
    }
    set.temporary_paths.clear();
    return failure;
}

void trace_files_discard(trace_file_set& set)
{
    // The result of closing is ignored because the files are deleted next.
    for (trace_writer& writer : set.writers) {
        (void)trace_writer_close(writer);
    }
    for (const std::string& path : set.temporary_paths) {
        std::remove(path.c_str());
    }
    set.temporary_paths.clear();
}

}  // namespace redtrace
