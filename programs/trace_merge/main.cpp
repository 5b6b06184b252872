// trace-merge: writes the whole run's traces and battle.json from the folders of its shards.
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "merge/rounds_log_merge.h"
#include "merge/shard_records.h"
#include "merge/shard_traces.h"
#include "programs/run_output/interrupt_cleanup.h"
#include "programs/run_output/output_path.h"
#include "programs/run_output/output_set.h"
#include "programs/run_output/trace_files.h"
#include "programs/support/failure.h"
#include "programs/trace_merge/options.h"
#include "runrecord/rounds_log_format.h"
#include "runrecord/run_folder.h"

namespace {

// Reads all shard folders, puts them in shard order, merges their records and then writes the
// traces, the record and the rounds logs through one output set. The folders may be given in any
// order: by_index lists positions on the command line in shard order, and whatever is joined must
// be walked through it. Up to the output set a failure returns at once; from there on `written`
// carries the first failure past the remaining steps to a single exit that discards the set.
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
        // equivalent compares the directories themselves and not their spelling, so "run", "./run"
        // and a link to it all match. If OUT does not exist yet the call reports an error in ec
        // and returns false, which lets the new folder through.
        if (std::filesystem::equivalent(command.out_dir, dir, ec)) {
            return redtrace::status_error(redtrace::error_code::output_files,
                                          command.out_dir + " is a shard folder: write the merged run elsewhere");
        }
    }
    return redtrace::status_ok();
}

// The entries of the merged run in its output set.
struct merged_outputs {
    // Warrior k's trace is entry first_trace + k, so the traces must be added to the set as one
    // consecutive block.
    std::size_t first_trace = 0;
    std::size_t record = 0;
    std::vector<std::size_t> rounds_logs;  // OUT/rounds.csv when the shards keep theirs, and --rounds-log FILE
};

// Writes the traces, the record and the log under temporary names; the caller commits.
redtrace::status write_merged(const redtrace::merge_command& command, std::span<const redtrace::run_folder> folders,
                              std::span<const std::size_t> by_index, const redtrace::run_record& merged,
                              redtrace::output_set& outputs, const merged_outputs& entries)
{
    using namespace redtrace;
    run_shape shape = run_shape_of(merged);
    // The merged record describes the whole run, so the number of shards is supplied here: three
    // folders give {0, 3}.
    shape.shard = {0, by_index.size()};
    for (std::uint32_t k = 0; k < shape.warriors; ++k) {
        std::vector<std::string> paths;
        // The pieces must be listed in shard order, which by_index gives; the order of the command
        // line may differ.
        for (std::size_t index : by_index) {
            paths.push_back(folders[index].trace_paths[k]);
        }
        // Each piece of merged bytes goes straight to the warrior's entry, and the returned status
        // is how the merge learns that a write failed.
        status merged_trace = merge_warrior_trace(shape, k, paths, [&](std::span<const unsigned char> bytes) {
            return output_set_write(outputs, entries.first_trace + k, bytes);
        });
        if (!merged_trace.ok()) {
            return merged_trace;
        }
    }
    const std::string text = format_run_record(merged);
    status written = output_set_write(outputs, entries.record, text);
    // Without a log to write, the shards' logs are not opened at all, so shards that have none can
    // still be merged.
    if (written.ok() && !entries.rounds_logs.empty()) {
        // A shard's folder names its log; one written before folders kept it was given --rounds-log
        // SHARD_DIR/rounds.csv.
        std::vector<std::string> paths;
        for (std::size_t index : by_index) {
            paths.push_back(folders[index].rounds_log_path.empty()
                                ? in_folder(command.shard_dirs[index], SHARD_ROUNDS_LOG_NAME)
                                : folders[index].rounds_log_path);
        }
        written = merge_rounds_logs(shape, merged.pairings.size(), paths, [&](std::span<const unsigned char> bytes) {
            status put = status_ok();
            for (std::size_t k = 0; k < entries.rounds_logs.size() && put.ok(); ++k) {
                put = output_set_write(outputs, entries.rounds_logs[k], bytes);
            }
            return put;
        });
    }
    return written;
}

}  // namespace

int main(int argc, char** argv)
{
    using namespace redtrace;
    merge_command command;
    // A start that is not to be run already carries its exit status, which is passed on unchanged.
    if (const command_start start = parse_merge_command(argc, argv, command); !start.run()) {
        return start.exit_status;
    }

    // Every folder is read and checked before anything is written.
    std::vector<run_folder> folders(command.shard_dirs.size());
    std::vector<run_record> records(command.shard_dirs.size());
    for (std::size_t k = 0; k < folders.size(); ++k) {
        if (status read = read_run_folder(command.shard_dirs[k], folders[k]); !read.ok()) {
            return report_failure(PROGRAM, read);
        }
        records[k] = folders[k].record;
    }
    std::vector<std::size_t> by_index;
    // Fills by_index, which every later step relies on. Shard folders are indexed through it,
    // while folders, records and shard_dirs themselves stay in command-line order.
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
        // The output files are named from the warriors' files, while the merged record carries the
        // trace names the shards recorded. The two must agree, or the new battle.json would point
        // to traces that do not exist under those names.
        if (std::filesystem::path(names[k]).filename() != merged.warriors[k].trace) {
            return report_failure(PROGRAM, status_error(error_code::merge_mismatch,
                                                        command.shard_dirs[by_index[0]] + ": warrior " +
                                                            std::to_string(k) + "'s trace is not named " +
                                                            std::filesystem::path(names[k]).filename().string()));
        }
    }

    // Declared before on_interrupt, which is armed with it, so that it is destroyed after it.
    output_set outputs;  // the traces, the folder's rounds log, the record and then FILE, renamed in that order
    merged_outputs entries;
    interrupt_cleanup on_interrupt;  // armed before the first file exists
    std::vector<std::string> kept = {command.out_dir};
    if (command.has_rounds_log) {
        kept.push_back(command.rounds_log);
    }
    status written = interrupt_cleanup_arm(on_interrupt, outputs, PROGRAM, untouched_outputs(kept));
    if (written.ok()) {
        // Also sets entries.first_trace, which write_merged adds the warrior number to.
        written = add_trace_files(outputs, command.out_dir, warrior_files, entries.first_trace);
    }
    if (written.ok()) {
        const std::string folder_log = in_folder(command.out_dir, ROUNDS_LOG_NAME);
        if (merged.has_rounds_log) {
            entries.rounds_logs.push_back(
                output_set_add(outputs, folder_log, output_rules::run_file, "rounds log ", ROUNDS_LOG_HEADER));
        }
        // Added after the traces and the folder's log, and so renamed after them: once battle.json
        // is in place, the files it describes are too.
        entries.record =
            output_set_add(outputs, in_folder(command.out_dir, RUN_RECORD_NAME), output_rules::run_file, "");
        // When FILE is the folder's own rounds.csv, that entry is already in the set and a second
        // one would write the same path twice. If the merged run keeps no log in its folder, no
        // such entry exists and FILE is added even under that name.
        if (command.has_rounds_log && !(merged.has_rounds_log && same_output_file(command.rounds_log, folder_log))) {
            entries.rounds_logs.push_back(output_set_add(outputs, command.rounds_log, output_rules::single_file,
                                                         "rounds log ", ROUNDS_LOG_HEADER));
        }
        // All entries are added before the set is opened, so the order above is settled before any
        // data is written.
        written = output_set_open(outputs);
    }
    if (written.ok()) {
        written = write_merged(command, folders, by_index, merged, outputs, entries);
    }
    if (written.ok()) {
        written = output_set_commit(outputs);
    }
    if (!written.ok()) {
        // Reached from a failure at any step since arming, including one in the commit itself.
        output_set_discard(outputs);
        return report_failure(PROGRAM, written);
    }
    return 0;
}
