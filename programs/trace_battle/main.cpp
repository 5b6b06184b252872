// trace-battle: plays every pairing of a set of warriors, prints the scores, writes the traces.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "assembler/load_file_form.h"
#include "battle/tournament.h"
#include "common/output.h"
#include "programs/battle_setup/load.h"
#include "programs/run_output/interrupt_cleanup.h"
#include "programs/run_output/output_path.h"
#include "programs/run_output/output_set.h"
#include "programs/run_output/trace_files.h"
#include "programs/support/command_line.h"
#include "programs/support/failure.h"
#include "programs/trace_battle/options.h"
#include "programs/trace_battle/results.h"
#include "runrecord/rounds_log_format.h"
#include "runrecord/run_record.h"

namespace {

// Plays a tournament from the command line and writes its files as one set. Warriors are loaded
// first, then the interrupt cleanup is armed, the output files are added and opened, and
// run_tournament hands each pairing's records to a callback that writes them. Afterwards the run
// record is completed and the set is committed, or discarded on failure, before the results go to
// standard output. The steps share `outputs`, whose entries are addressed by the indices kept when
// they were added.
constexpr char PROGRAM[] = "trace-battle";

// The progress line on standard error: pairings done, rounds per second, time left.
struct progress_line {
    // The clock starts when the object is made, so it is created just before the tournament, after
    // loading and file setup.
    std::chrono::steady_clock::time_point started = std::chrono::steady_clock::now();
    std::uint64_t pairings = 0;
    std::uint64_t rounds = 0;
    bool shown = false;

    // The rate is the average since the start. With 500 of 2000 rounds done in 10 seconds it shows
    // 50 rounds/s and 30 s left; before any time or round has passed, both show 0. `rounds` must
    // hold the total first, as the subtraction is unsigned.
    void show(std::uint64_t pairings_done, std::uint64_t rounds_done)
    {
        double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        double rate = seconds > 0 ? static_cast<double>(rounds_done) / seconds : 0.0;
        double left = rate > 0 ? static_cast<double>(rounds - rounds_done) / rate : 0.0;
        // The carriage return redraws the same line, and the trailing spaces cover what a slightly
        // longer earlier line left behind.
        std::fprintf(stderr, "\r%s: %llu/%llu pairings, %.0f rounds/s, %.0f s left   ", PROGRAM,
                     static_cast<unsigned long long>(pairings_done), static_cast<unsigned long long>(pairings), rate,
                     left);
        std::fflush(stderr);
        shown = true;
    }

    // Does nothing when no line was shown, so a redirected standard error gets no escape sequence.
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
    // When there is nothing to run, the exit status has already been settled by the parsing.
    if (const command_start start = parse_battle_command(argc, argv, command); !start.run()) {
        return start.exit_status;
    }

    // Every warrior is read before anything runs or is written.
    std::vector<redcode_warrior> warriors(command.warrior_files.size());
    // Parallel to `warriors`: entry k belongs to warrior k here and again when the record is
    // filled.
    std::vector<std::string> digests(warriors.size());
    for (std::size_t k = 0; k < warriors.size(); ++k) {
        std::string note;
        status loaded = load_battle_warrior(command.warrior_files[k], command.parameters, command.load_file,
                                            warriors[k], &digests[k], &note);
        if (!loaded.ok()) {
            report_failure(PROGRAM, loaded);
            if (!note.empty()) {
                print_diagnostic(PROGRAM, note);
            }
            return 1;
        }
    }

    // The traces, the folder's rounds log, the record and then the log given with --rounds-log,
    // renamed in that order.
    output_set outputs;
    // Being declared after `outputs`, it is also destroyed before the set it was armed with.
    interrupt_cleanup on_interrupt;  // armed before the files exist and before any worker thread starts
    // Warrior k's trace is entry first_trace + k, which is how the pairing callback finds the
    // files of both sides.
    std::size_t first_trace = 0;
    std::size_t record_entry = 0;
    // Holds no entry, one or two: the folder's log with --out, and the file given with
    // --rounds-log.
    std::vector<std::size_t> log_entries;
    const std::string folder_log = (std::filesystem::path(command.out_dir) / ROUNDS_LOG_NAME).string();
    std::vector<std::string> kept;
    if (command.has_out) {
        kept.push_back(command.out_dir);
    }
    if (command.has_rounds_log) {
        kept.push_back(command.rounds_log);
    }
    // Armed also without files, so that an interrupted run says that it wrote nothing.
    if (status armed = interrupt_cleanup_arm(on_interrupt, outputs, PROGRAM, untouched_outputs(kept)); !armed.ok()) {
        return report_failure(PROGRAM, armed);
    }
    if (command.has_out || command.has_rounds_log) {
        status opened = status_ok();
        if (opened.ok() && command.has_out) {
            opened = add_trace_files(outputs, command.out_dir, command.warrior_files, first_trace);
        }
        if (opened.ok() && command.has_out) {
            log_entries.push_back(
                output_set_add(outputs, folder_log, output_rules::run_file, "rounds log ", ROUNDS_LOG_HEADER));
            // The record goes in with the traces: a folder never holds the record of another run.
            record_entry = output_set_add(outputs, (std::filesystem::path(command.out_dir) / RUN_RECORD_NAME).string(),
                                          output_rules::run_file, "");
        }
        // When --rounds-log names the folder's own log, that file is already in the set; adding it
        // again would give one file two entries.
        if (opened.ok() && command.has_rounds_log &&
            !(command.has_out && same_output_file(command.rounds_log, folder_log))) {
            log_entries.push_back(output_set_add(outputs, command.rounds_log, output_rules::single_file, "rounds log ",
                                                 ROUNDS_LOG_HEADER));
        }
        if (opened.ok()) {
            // Opening waits until every entry is added, and a failure in an earlier step skips it.
            opened = output_set_open(outputs);
        }
        if (!opened.ok()) {
            return report_failure(PROGRAM, opened);
        }
    }

    progress_line progress;
    const auto challengers = static_cast<std::uint32_t>(command.challenger_files.size());
    // The totals are for this shard's share of the pairings, not for the whole tournament.
    progress.pairings =
        shard_pairing_count(pairing_count(warriors.size(), challengers), command.shard.index, command.shard.count);
    progress.rounds = progress.pairings * static_cast<std::uint64_t>(command.parameters.rounds);
    // A standard error that is not a terminal gets no progress line, since redrawing would fill a
    // log with control characters.
    const bool show_progress = !command.quiet && isatty(STDERR_FILENO) == 1;

    tournament_options options;
    options.threads = command.threads;
    options.traced = command.has_out;
    options.round_records = !log_entries.empty();
    options.challengers = challengers;
    options.shard = command.shard;
    // battle.json always carries the profiles; --json only with --profile.
    options.profile = command.has_out || command.profile;
    // Captures by reference, which holds because run_tournament is called in this same scope while
    // the outputs and indices are alive. The status returned is the first write that failed, or
    // success.
    pairing_sink on_pairing = [&](const pairing_result& r, std::span<const unsigned char> records_a,
                                  std::span<const unsigned char> records_b, std::span<const round_record> rounds) {
        status written = status_ok();
        if (!log_entries.empty()) {
            std::string lines;
            // The lines are formatted once and the same text goes to each log, so the two logs
            // agree.
            format_round_lines(r.number, r, rounds, lines);
            for (std::size_t k = 0; k < log_entries.size() && written.ok(); ++k) {
                written = output_set_write(outputs, log_entries[k], lines);
            }
        }
        if (written.ok() && command.has_out) {
            written = output_set_write(outputs, first_trace + r.a, records_a);
        }
        // The condition covers both tests: the second trace is written only if the earlier writes
        // succeeded and --out was given; otherwise the earlier status is passed on.
        return written.ok() && command.has_out ? output_set_write(outputs, first_trace + r.b, records_b) : written;
    };
    progress_sink on_progress;
    if (show_progress) {
        on_progress = [&](std::uint64_t pairings_done, std::uint64_t rounds_done) {
            progress.show(pairings_done, rounds_done);
        };
    }
    tournament_result result;
    // A failure is not returned at once: the progress line has to be cleared and the outputs
    // discarded first.
    status played = run_tournament(warriors, command.parameters, options, on_pairing, on_progress, result);
    // Comes before any diagnostic or result, so that neither lands behind the progress line.
    progress.clear();
    run_record record = results_record(command, warriors, result);
    add_listings_and_profiles(record, warriors, result, command.parameters.core_size);
    if (played.ok() && command.has_out) {
        std::vector<std::string> paths = trace_file_names(command.out_dir, command.warrior_files);
        record.has_files = true;
        record.has_rounds_log = true;
        record.rounds_log = ROUNDS_LOG_NAME;
        for (std::size_t k = 0; k < record.warriors.size(); ++k) {
            // Only the file name is stored, so the record does not depend on where the folder
            // lies.
            record.warriors[k].trace = std::filesystem::path(paths[k]).filename().string();
            record.warriors[k].sha256 = digests[k];
            // A replay plays this text and never reads the warrior files again.
            record.warriors[k].has_load_file_text = true;
            record.warriors[k].load_file_text = format_load_file(warriors[k], command.parameters.core_size);
        }
        // Computed once the fields above are set, because it is made from the record, and before
        // the record is formatted, so that the text includes it.
        record.run = run_identifier(record);
        played = output_set_write(outputs, record_entry, format_run_record(record));
    }
    if (played.ok() && (command.has_out || command.has_rounds_log)) {
        played = output_set_commit(outputs);
    }
    // Catches a failed tournament, record write or commit alike.
    if (!played.ok()) {
        output_set_discard(outputs);
        return report_failure(PROGRAM, played);
    }

    // The printed record differs from the one in the folder: it names no files, and it keeps
    // listings and profiles only with --profile, although --out alone also had them gathered.
    record.has_files = false;
    if (!command.profile) {
        for (run_warrior& w : record.warriors) {
            w.has_listing = false;
            w.has_profile = false;
        }
    }
    // --json wins over both tables; without it, having challengers selects the benchmark table.
    std::string text = command.json                       ? format_run_record(record)
                       : command.challenger_files.empty() ? format_results_table(command, warriors, result)
                                                          : format_benchmark_table(command, warriors, result);
    std::fwrite(text.data(), 1, text.size(), stdout);
    // The files are already committed here, so a failure on standard output changes the exit
    // status but not them.
    return finish_standard_output(PROGRAM) ? 0 : 1;
}
