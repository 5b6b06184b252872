// trace-merge: writes the whole run's traces and battle.json from the folders of its shards.
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "merge/rounds_log_merge.h"
#include "merge/shard_records.h"
#include "merge/shard_traces.h"
#include "programs/run_output/interrupt_cleanup.h"
#include "programs/run_output/rounds_log.h"
#include "programs/run_output/trace_files.h"
#include "programs/support/failure.h"
#include "programs/trace_merge/options.h"
#include "runrecord/run_record.h"

namespace {

constexpr char PROGRAM[] = "trace-merge";

std::string in_folder(const std::string& dir, const std::string& name)
{
    return (std::filesystem::path(dir) / name).string();
}

// OUT may not be a shard's folder: its files would be replaced while they are read.
redtrace::status check_out_apart(const redtrace::merge_command& command)
{
    std::error_code ec;
    for (const std::string& dir : command.shard_dirs) {
        if (std::filesystem::equivalent(command.out_dir, dir, ec)) {
            return redtrace::status_error(redtrace::error_code::output_files,
                                          command.out_dir + " is a shard folder: write the merged run elsewhere");
        }
    }
    return redtrace::status_ok();
}

// Writes the traces, the record and the log under temporary names; the caller commits.
redtrace::status write_merged(const redtrace::merge_command& command, std::span<const redtrace::run_record> records,
                              std::span<const std::size_t> by_index, const redtrace::run_record& merged,
                              redtrace::trace_file_set& traces, redtrace::rounds_log_file& rounds_log)
{
    using namespace redtrace;
    run_shape shape;
    shape.warriors = static_cast<std::uint32_t>(merged.warriors.size());
    shape.challengers = merged.challengers;
    shape.rounds = static_cast<std::uint64_t>(merged.parameters.rounds);
    shape.shard_count = by_index.size();
    for (std::uint32_t k = 0; k < shape.warriors; ++k) {
        std::vector<std::string> paths;
        for (std::size_t index : by_index) {
            paths.push_back(in_folder(command.shard_dirs[index], records[index].warriors[k].trace));
        }
        status merged_trace = merge_warrior_trace(shape, k, paths, [&](std::span<const unsigned char> bytes) {
            return trace_files_write(traces, k, bytes);
        });
        if (!merged_trace.ok()) {
            return merged_trace;
        }
    }
    const std::string text = format_run_record(merged);
    status written = trace_files_write(traces, merged.warriors.size(),
                                       std::span(reinterpret_cast<const unsigned char*>(text.data()), text.size()));
    if (written.ok() && command.has_rounds_log) {
        std::vector<std::string> paths;
        for (std::size_t index : by_index) {
            paths.push_back(in_folder(command.shard_dirs[index], SHARD_ROUNDS_LOG_NAME));
        }
        written = merge_rounds_logs(shape, merged.pairings.size(), ROUNDS_LOG_HEADER, paths,
                                    [&](std::span<const unsigned char> bytes) {
                                        return rounds_log_write_lines(
                                            rounds_log, std::string_view(reinterpret_cast<const char*>(bytes.data()),
                                                                         bytes.size()));
                                    });
        if (written.ok()) {
            written = rounds_log_finish(rounds_log);
        }
    }
    return written;
}

}  // namespace

int main(int argc, char** argv)
{
    using namespace redtrace;
    merge_command command;
    if (const command_start start = parse_merge_command(argc, argv, command); !start.run()) {
        return start.exit_status;
    }

    // Every record is read and checked before anything is written.
    std::vector<run_record> records(command.shard_dirs.size());
    for (std::size_t k = 0; k < records.size(); ++k) {
        if (status read = read_run_record(in_folder(command.shard_dirs[k], RUN_RECORD_NAME), records[k]); !read.ok()) {
            return report_failure(PROGRAM, read);
        }
    }
    std::vector<std::size_t> by_index;
    if (status ordered = order_shards(records, command.shard_dirs, by_index); !ordered.ok()) {
        return report_failure(PROGRAM, ordered);
    }
    if (status apart = check_out_apart(command); !apart.ok()) {
        return report_failure(PROGRAM, apart);
    }
    const run_record merged = merge_run_records(records, by_index, command.out_dir);
    std::vector<std::string> warrior_files;
    for (const run_warrior& w : merged.warriors) {
        warrior_files.push_back(w.file);
    }
    const std::vector<std::string> names = trace_file_names(command.out_dir, warrior_files);
    for (std::size_t k = 0; k < names.size(); ++k) {
        if (std::filesystem::path(names[k]).filename() != merged.warriors[k].trace) {
            return report_failure(PROGRAM, status_error(error_code::merge_mismatch,
                                                        command.shard_dirs[by_index[0]] + ": warrior " +
                                                            std::to_string(k) + "'s trace is not named " +
                                                            std::filesystem::path(names[k]).filename().string()));
        }
    }

    trace_file_set traces;
    rounds_log_file rounds_log;
    interrupt_cleanup on_interrupt;  // armed before the first file exists
    on_interrupt.rounds_log = &rounds_log;
    status written = interrupt_cleanup_arm(on_interrupt, traces);
    if (written.ok()) {
        written = trace_files_open(traces, command.out_dir, warrior_files, RUN_RECORD_NAME);
    }
    if (written.ok() && command.has_rounds_log) {
        written = rounds_log_open(rounds_log, command.rounds_log);
        if (!written.ok()) {
            trace_files_discard(traces);
        }
    }
    if (!written.ok()) {
        return report_failure(PROGRAM, written);
    }
    written = write_merged(command, records, by_index, merged, traces, rounds_log);
    if (written.ok()) {
        written = trace_files_commit(traces);
    }
    if (written.ok() && command.has_rounds_log) {
        written = rounds_log_commit(rounds_log);
    }
    if (!written.ok()) {
        trace_files_discard(traces);
        rounds_log_discard(rounds_log);
        return report_failure(PROGRAM, written);
    }
    return 0;
}
