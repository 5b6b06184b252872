// A run's trace files in its folder: their names, the folder's check, their headers.
#include "programs/run_output/trace_files.h"

#include <stdio.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <system_error>

#include "tracefile/trace_writer.h"

namespace redtrace {

namespace {

// Prepares one output entry per warrior file, in warrior order, before the set is opened.
// add_trace_files makes the folder, derives the names, refuses foreign .trc files and builds each
// header in memory; only then does it add entries, with the header as their first bytes. The files
// themselves are created later by output_set_open, so a refusal here leaves at most a new folder
// behind.
std::string stem_of(const std::string& path)
{
    return std::filesystem::path(path).stem().string();
}

// The bytes a trace file of warrior `index` starts with, as the trace writer writes them.
status trace_header(std::uint32_t index, const std::string& name, std::vector<unsigned char>& bytes)
{
    char* buffer = nullptr;
    std::size_t size = 0;
    std::FILE* memory = open_memstream(&buffer, &size);
    if (memory == nullptr) {
        return status_error(error_code::output_files, "cannot write trace " + name + ": out of memory");
    }
    // The writer is closed while the stream is still open, then fclose flushes it and settles
    // buffer and size. Only after that is the buffer taken over for freeing, since the stream may
    // reallocate it while it grows.
    trace_writer writer;
    status written = trace_writer_attach(writer, memory, name.c_str(), index);
    status closed = trace_writer_close(writer);
    std::fclose(memory);
    std::unique_ptr<char, decltype(&std::free)> owned(buffer, std::free);
    if (!written.ok() || !closed.ok()) {
        // When both calls failed, the attach error is the one reported, as the earlier of the two.
        return written.ok() ? closed : written;
    }
    bytes.assign(buffer, buffer + size);
    return status_ok();
}

// A trace file in `dir` that this run will not replace would be read with this run's traces by
// trace-stats DIR/*.trc: the run is refused before anything is written.
status check_no_other_traces(const std::string& dir, std::span<const std::string> final_paths)
{
    std::error_code ec;
    std::vector<std::string> others;
    // A failed step of the iterator sets ec and ends the loop, so a folder read only in part is
    // reported below as an error and not taken as holding no other traces.
    for (std::filesystem::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        const std::filesystem::path& path = it->path();
        if (path.extension() != ".trc" || it->is_directory(ec)) {
            continue;
        }
        bool replaced = false;
        for (const std::string& final_path : final_paths) {
            // File names alone are compared: both paths lie in dir, which may be spelt differently
            // in each.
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
    // Directory order is unspecified; sorting makes the message name the same file on each run.
    std::sort(others.begin(), others.end());
    return status_error(error_code::output_files,
                        others.front() + " is not a trace of this run: use an empty folder for --out");
}

}  // namespace

std::vector<std::string> trace_file_names(const std::string& dir, std::span<const std::string> warrior_files)
{
    // Digits of the highest index: 11 files give 10, so width 2 and names such as 03-x.trc, while
    // 10 files give 9 and width 1. The test for an empty list keeps 0 - 1 from wrapping round.
    const std::size_t width = std::to_string(warrior_files.empty() ? 0 : warrior_files.size() - 1).size();
    std::vector<std::string> names;
    for (std::size_t k = 0; k < warrior_files.size(); ++k) {
        std::string index = std::to_string(k);
        index.insert(0, width - index.size(), '0');
        names.push_back((std::filesystem::path(dir) / (index + "-" + stem_of(warrior_files[k]) + ".trc")).string());
    }
    return names;
}

status add_trace_files(output_set& set, const std::string& dir, std::span<const std::string> warrior_files,
                       std::size_t& first)
{
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec || !std::filesystem::is_directory(dir)) {
        return status_error(error_code::output_files,
                            "cannot create directory " + dir + (ec ? ": " + ec.message() : ": not a directory"));
    }
    const std::vector<std::string> names = trace_file_names(dir, warrior_files);
    if (status others = check_no_other_traces(dir, names); !others.ok()) {
        return others;
    }
    // Every header is built before the first entry is added, so a failure here leaves the set as
    // it was.
    std::vector<std::vector<unsigned char>> headers(names.size());
    for (std::size_t k = 0; k < names.size(); ++k) {
        if (status made = trace_header(static_cast<std::uint32_t>(k), names[k], headers[k]); !made.ok()) {
            return made;
        }
    }
    // Warrior k becomes entry first + k, which holds as long as nothing else adds to the set
    // during the loop.
    first = set.entries.size();
    for (std::size_t k = 0; k < names.size(); ++k) {
        // The explicit size keeps zero bytes in a header. output_set_add copies the bytes, so
        // headers may go away on return.
        output_set_add(set, names[k], output_rules::run_file, "trace ",
                       std::string_view(reinterpret_cast<const char*>(headers[k].data()), headers[k].size()));
    }
    return status_ok();
}

}  // namespace redtrace
