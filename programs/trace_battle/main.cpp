// trace-battle: plays every pairing of a set of warriors, prints the scores, writes the traces.
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <cstdio>
#include <string>
#include <vector>

#include "battle/tournament.h"
#include "common/output.h"
#include "programs/support/failure.h"
#include "programs/battle_setup/load.h"
#include "programs/run_output/interrupt_cleanup.h"
#include "programs/trace_battle/options.h"
#include "programs/trace_battle/results.h"
#include "programs/run_output/rounds_log.h"
#include "programs/run_output/trace_files.h"
#include "runrecord/run_record.h"

namespace {

constexpr char PROGRAM[] = "trace-battle";

// The progress line on standard error: pairings done, rounds per second, time left.
struct progress_line {
    std::chrono::steady_clock::time_point started = std::chrono::steady_clock::now();
    std::uint64_t pairings = 0;
    std::uint64_t rounds = 0;
    bool shown = false;

    void show(std::uint64_t pairings_done, std::uint64_t rounds_done)
    {
        double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        double rate = seconds > 0 ? static_cast<double>(rounds_done) / seconds : 0.0;
        double left = rate > 0 ? static_cast<double>(rounds - rounds_done) / rate : 0.0;
        std::fprintf(stderr, "\r%s: %llu/%llu pairings, %.0f rounds/s, %.0f s left   ", PROGRAM,
                     static_cast<unsigned long long>(pairings_done), static_cast<unsigned long long>(pairings), rate,
                     left);
        std::fflush(stderr);
        shown = true;
    }

    void clear()
    {
        if (shown) {
            std::fputs("\r\033[K", stderr);
            std::fflush(stderr);
        }
    }
};

}  // namespace

int main(int argc, char** argv)
{
    using namespace redtrace;
    battle_command command;
    if (const command_start start = parse_battle_command(argc, argv, command); !start.run()) {
        return start.exit_status;
    }

    // Every warrior is read before anything runs or is written.
    std::vector<redcode_warrior> warriors(command.warrior_files.size());
    std::vector<std::string> digests;
    for (std::size_t k = 0; k < warriors.size(); ++k) {
        status loaded = load_battle_warrior(command.warrior_files[k], command.parameters, command.load_file,
                                            warriors[k]);
        if (loaded.ok() && command.has_out) {
            loaded = file_sha256(command.warrior_files[k], digests.emplace_back());
        }
        if (!loaded.ok()) {
            return report_failure(PROGRAM, loaded);
        }
    }

    trace_file_set traces;
    rounds_log_file rounds_log;
    interrupt_cleanup on_interrupt;  // armed before the files exist and before any worker thread starts
    if (command.has_out || command.has_rounds_log) {
        on_interrupt.rounds_log = &rounds_log;
        status opened = interrupt_cleanup_arm(on_interrupt, traces);
        if (opened.ok() && command.has_out) {
            opened = trace_files_open(traces, command.out_dir, command.warrior_files, RUN_RECORD_NAME);
        }
        if (opened.ok() && command.has_rounds_log) {
            opened = rounds_log_open(rounds_log, command.rounds_log);
            if (!opened.ok() && command.has_out) {
                trace_files_discard(traces);
            }
        }
        if (!opened.ok()) {
            return report_failure(PROGRAM, opened);
        }
    }

    progress_line progress;
    const auto challengers = static_cast<std::uint32_t>(command.challenger_files.size());
    progress.pairings = shard_pairing_count(pairing_count(warriors.size(), challengers), command.shard_index,
                                            command.shard_count);
    progress.rounds = progress.pairings * static_cast<std::uint64_t>(command.parameters.rounds);
    const bool show_progress = !command.quiet && isatty(STDERR_FILENO) == 1;

    tournament_options options;
    options.threads = command.threads;
    options.traced = command.has_out;
    options.round_records = command.has_rounds_log;
    options.challengers = challengers;
    options.shard_index = command.shard_index;
    options.shard_count = command.shard_count;
    // battle.json always carries the profiles; --json only with --profile.
    options.profile = command.has_out || command.profile;
    pairing_sink on_pairing = [&](const pairing_result& r, std::span<const unsigned char> records_a,
                                  std::span<const unsigned char> records_b, std::span<const round_record> rounds) {
        status written = status_ok();
        if (command.has_rounds_log) {
            written = rounds_log_write(rounds_log, r.number, r, rounds);
        }
        if (written.ok() && command.has_out) {
            written = trace_files_write(traces, r.a, records_a);
        }
        return written.ok() && command.has_out ? trace_files_write(traces, r.b, records_b) : written;
    };
    progress_sink on_progress;
    if (show_progress) {
        on_progress = [&](std::uint64_t pairings_done, std::uint64_t rounds_done) {
            progress.show(pairings_done, rounds_done);
        };
    }
    tournament_result result;
    status played = run_tournament(warriors, command.parameters, options, on_pairing, on_progress, result);
    progress.clear();
    // The log is complete on disk before any trace is renamed, and renamed only after them all.
    if (played.ok() && command.has_rounds_log) {
        played = rounds_log_finish(rounds_log);
    }
    run_record record = results_record(command, warriors, result);
    add_listings_and_profiles(record, warriors, result, command.parameters.core_size);
    if (played.ok() && command.has_out) {
        // The record goes in with the traces: a folder never holds the record of another run.
        std::vector<std::string> paths = trace_file_names(command.out_dir, command.warrior_files);
        record.has_files = true;
        for (std::size_t k = 0; k < record.warriors.size(); ++k) {
            record.warriors[k].trace = std::filesystem::path(paths[k]).filename().string();
            record.warriors[k].sha256 = digests[k];
        }
        record.run = run_identifier(record);
        std::string text = format_run_record(record);
        played = trace_files_write(traces, warriors.size(),
                                   std::span(reinterpret_cast<const unsigned char*>(text.data()), text.size()));
        if (played.ok()) {
            played = trace_files_commit(traces);
        }
    }
    if (played.ok() && command.has_rounds_log) {
        played = rounds_log_commit(rounds_log);
    }
    if (!played.ok()) {
        if (command.has_out) {
            trace_files_discard(traces);
        }
        rounds_log_discard(rounds_log);
        return report_failure(PROGRAM, played);
    }

    record.has_files = false;
    if (!command.profile) {
        for (run_warrior& w : record.warriors) {
            w.has_listing = false;
            w.has_profile = false;
        }
    }
    std::string text = command.json                       ? format_run_record(record)
                       : command.challenger_files.empty() ? format_results_table(command, warriors, result)
                                                          : format_benchmark_table(command, warriors, result);
    std::fwrite(text.data(), 1, text.size(), stdout);
    return finish_standard_output(PROGRAM) ? 0 : 1;
}
