// warrior-tune: plays variants of a warrior's constants against opponents and ranks them.
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <iterator>
#include <string>
#include <vector>

#include "common/file_bytes.h"
#include "common/sha256.h"
#include "common/terminal_text.h"
#include "programs/battle_setup/load.h"
#include "programs/run_output/interrupt_cleanup.h"
#include "programs/run_output/output_path.h"
#include "programs/run_output/output_set.h"
#include "programs/support/failure.h"
#include "programs/warrior_tune/checkpoint.h"
#include "programs/warrior_tune/options.h"
#include "tune/tune_page.h"
#include "tune/tune_report.h"
#include "tune/tune_resume.h"
#include "tune/tune_shards.h"
#include "tune/tuned_source.h"
#include "tune/variant_play.h"
#include "tune/variant_search.h"

namespace {

// Searches the values of a warrior's constants for those that score best, or joins the CSVs of a
// search split into shards. The main path reads and hashes the inputs, takes over results from a
// resumed CSV, opens a checkpoint and the outputs, and only then plays. run_tune_search hands out
// batches and gets scores back, while play_progress records each finished variant. The results
// keep their places in one list, and ranking and confirmation refer to them by index. The outputs
// are committed together, and the checkpoint is removed only after that.
constexpr char PROGRAM[] = "warrior-tune";

// The bar on standard error: variants done of all, the best score so far, the time left.
struct progress_bar {
    std::chrono::steady_clock::time_point started = std::chrono::steady_clock::now();
    std::uint64_t total = 0;
    std::uint64_t done_before = 0;  // variants of earlier batches
    // Negative means no score yet and prints as "-". Variants that do not assemble count as -1 and
    // leave it so.
    double best = -1;
    bool shown = false;

    // Static with an untyped context, so that it can be called from a plain function-pointer
    // callback. `finished` counts within the current batch, and done_before lifts it to the whole
    // run.
    static void show(void* context, std::size_t finished)
    {
        auto* bar = static_cast<progress_bar*>(context);
        const std::uint64_t done = bar->done_before + finished;
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - bar->started).count();
        // Assumes that the remaining variants take as long on average as those done: 10 of 40 in 5
        // seconds leaves 5 * 30 / 10 = 15 seconds. The min keeps the unsigned subtraction from
        // wrapping, and with nothing done the division is skipped.
        const double left = done > 0 ? seconds * static_cast<double>(bar->total - std::min(done, bar->total)) /
                                           static_cast<double>(done)
                                     : 0.0;
        constexpr int WIDTH = 30;
        // Multiplied before dividing, since whole-number division would otherwise give 0 until the
        // end: 7 of 20 gives 30 * 7 / 20 = 10 cells. An empty run shows a full bar.
        const int filled = bar->total == 0 ? WIDTH : static_cast<int>(WIDTH * std::min(done, bar->total) / bar->total);
        std::string cells(static_cast<std::size_t>(filled), '#');
        cells.resize(WIDTH, '.');
        // The carriage return redraws the bar in place, and the trailing blanks cover the end of a
        // longer earlier line.
        std::fprintf(stderr, "\r%s: [%s] %llu/%llu variants, best %s, %.0f s left   ", PROGRAM, cells.c_str(),
                     static_cast<unsigned long long>(done), static_cast<unsigned long long>(bar->total),
                     bar->best < 0 ? "-" : redtrace::format_score(bar->best).c_str(), left);
        std::fflush(stderr);
        bar->shown = true;
    }

    void clear() const
    {
        // Writes the erase sequence only if a bar was drawn, so redirected or quiet runs get no
        // control characters.
        if (shown) {
            std::fputs("\r\033[K", stderr);
            std::fflush(stderr);
        }
    }
};

// What each finished variant is told to: its line into the checkpoint, then the bar.
struct play_progress {
    progress_bar* bar = nullptr;
    bool show = false;
    redtrace::tune_checkpoint* checkpoint = nullptr;  // null while confirming
    const redtrace::tune_setup* setup = nullptr;
    std::size_t opponents = 0;

    static void done(void* context, std::size_t finished, std::span<const std::size_t> newly,
                     std::span<const redtrace::variant_result> results)
    {
        auto* p = static_cast<play_progress*>(context);
        if (p->checkpoint != nullptr) {
            std::string lines;
            // `newly` holds indexes into `results`, not a count from the start: with several
            // threads, variants may finish out of order.
            for (std::size_t k : newly) {
                lines += redtrace::format_tune_csv_row(*p->setup, p->opponents, results[k], nullptr, false);
            }
            // The rows go in as one string and without regard to `show`, so a quiet run can be
            // resumed as well.
            redtrace::checkpoint_append(*p->checkpoint, lines);
        }
        if (p->show) {
            progress_bar::show(p->bar, finished);
        }
    }
};

// A file the user names, read once: a regular file only, up to the cap every warrior file has.
redtrace::status read_source(const std::string& path, std::string& text)
{
    if (redtrace::status read = redtrace::read_file_bytes(path, redtrace::file_read_rules{}, text); !read.ok()) {
        return redtrace::status_error(redtrace::error_code::load_read, "cannot read " + path + ": " + read.message);
    }
    return redtrace::status_ok();
}

// --merge: the shards' CSVs into the whole run's.
int merge_shards(const redtrace::tune_command& command)
{
    using namespace redtrace;
    // Sized beforehand, so that texts[k] always belongs to shard_csvs[k].
    std::vector<std::string> texts(command.shard_csvs.size());
    for (std::size_t k = 0; k < texts.size(); ++k) {
        if (status read = read_source(command.shard_csvs[k], texts[k]); !read.ok()) {
            return report_failure(PROGRAM, read);
        }
    }
    std::string merged;
    status written = merge_tune_shards(command.shard_csvs, texts, merged);
    output_set outputs;
    interrupt_cleanup on_interrupt;
    if (written.ok()) {
        // Armed before the output is opened, so there is no moment when an interrupt would find a
        // half-made file and no cleanup.
        written = interrupt_cleanup_arm(on_interrupt, outputs, PROGRAM, untouched_outputs({command.merge}));
    }
    if (written.ok()) {
        output_set_add(outputs, command.merge, output_rules::single_file, "CSV ");
        written = output_set_open(outputs);
    }
    // Each step runs only if the ones before it succeeded, and the first failure falls through to
    // the single discard below. Entry 0 is the only output of this set.
    if (written.ok()) {
        written = output_set_write(outputs, 0, merged);
    }
    if (written.ok()) {
        written = output_set_commit(outputs);
    }
    if (!written.ok()) {
        output_set_discard(outputs);
        return report_failure(PROGRAM, written);
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    using namespace redtrace;
    tune_command command;
    if (const command_start start = parse_tune_command(argc, argv, command); !start.run()) {
        return start.exit_status;
    }
    // A merge needs only the CSVs, so it branches off before a warrior or an opponent is read.
    if (!command.merge.empty()) {
        return merge_shards(command);
    }

    tune_setup setup;
    setup.parameters = command.parameters;
    setup.constants = command.constants;
    setup.file_name = command.warrior_file;
    if (status read = read_source(command.warrior_file, setup.source); !read.ok()) {
        return report_failure(PROGRAM, read);
    }
    // Caught before anything is played: a constant without its EQU line would leave nothing in the
    // source to vary.
    for (const tuned_constant& c : setup.constants) {
        if (!source_defines(setup.source, c.name)) {
            return command_usage_error(WARRIOR_TUNE_COMMAND, command.warrior_file + " has no line '" + c.name +
                                                                 " EQU ...': vary a constant the source defines");
        }
    }
    // Filled in the same loop as setup.opponents, so a name and its opponent share an index; the
    // CSV and the page rely on that order.
    std::vector<std::string> opponent_names;
    for (const std::string& file : command.opponent_files) {
        redcode_warrior& w = setup.opponents.emplace_back();
        if (status loaded = load_battle_warrior(file, setup.parameters, false, w); !loaded.ok()) {
            return report_failure(PROGRAM, loaded);
        }
        opponent_names.push_back(warrior_name(w, file));
    }
    // The run's identifier: the files' bytes, the parameters, the search. The shards of one run
    // and a run stopped and gone on with carry the same.
    tune_run_identity identity{
        &setup, command.search, static_cast<std::uint64_t>(command.budget), sha256_hex(setup.source), {}};
    // The files are read again because the loaded warrior is not the file: the hash covers the raw
    // bytes, in command-line order, so even an edited comment line changes it.
    for (const std::string& file : command.opponent_files) {
        std::string bytes;
        if (status read = read_source(file, bytes); !read.ok()) {
            return report_failure(PROGRAM, read);
        }
        identity.opponent_sha256.push_back(sha256_hex(bytes));
    }
    const std::string run_id = tune_run_identifier(identity);
    // A shard's line also needs the size of the whole batch, which is known only once the search
    // has made it. Until then this holds the bare identifier.
    std::string shard_line = command.has_shard ? run_id : tune_run_line(run_id);

    // Results from the resumed CSV, looked up later by the variant's values and not by position.
    // It stays empty without --resume.
    held_variants held;
    if (!command.resume.empty()) {
        std::string text;
        if (status read = read_source(command.resume, text); !read.ok()) {
            return report_failure(PROGRAM, read);
        }
        std::string id;
        if (!tune_csv_identifier(text, id)) {
            return command_usage_error(
                WARRIOR_TUNE_COMMAND,
                command.resume + " is not a CSV of warrior-tune: its first line is not '# warrior-tune run ID'");
        }
        // Results played with other files or options are not comparable, so mixing them in would
        // spoil the ranking.
        if (id != run_id) {
            return command_usage_error(
                WARRIOR_TUNE_COMMAND,
                command.resume +
                    " holds the variants of another tuning run: give the line of the run that "
                    "wrote it (the same files, --vary ranges, search, budget and battle options)");
        }
        if (status read = read_held_variants(command.resume, text, setup, opponent_names.size(), held); !read.ok()) {
            return report_failure(PROGRAM, read);
        }
    }

    // The checkpoint beside the CSV: the variants as they finish, for --resume after a stop.
    tune_checkpoint checkpoint;
    std::string resume_note;
    // Standard output has no name to put a checkpoint beside, so "-" runs without one, and the
    // later calls on the checkpoint do nothing.
    if (!command.csv.empty() && command.csv != "-") {
        const std::string path = checkpoint_path(command.csv);
        struct stat there {};
        // Resuming from the checkpoint itself is the one case where an existing file may be
        // replaced. Its text has already been read into `held` by now.
        const bool replaces_resumed = !command.resume.empty() && same_output_file(path, command.resume);
        // lstat does not follow links, so even a dangling link at this name counts as a file in
        // the way.
        if (::lstat(path.c_str(), &there) == 0 && !replaces_resumed) {
            return command_usage_error(WARRIOR_TUNE_COMMAND, path +
                                                                 " is there from a run stopped before: give --resume " +
                                                                 path + " to go on with it, or remove it");
        }
        std::string first = tune_run_line(run_id) + format_tune_csv_header(setup, opponent_names, false);
        // The held variants are copied in first, which makes the new checkpoint complete by
        // itself: a second stop loses nothing from the first run.
        for (const auto& [values, result] : held.results) {
            first += format_tune_csv_row(setup, opponent_names.size(), result, nullptr, false);
        }
        // A replaced checkpoint counts as holding variants even if none were read from it, so a
        // later failure does not delete the file the user named.
        if (status made = checkpoint_open(checkpoint, path, first, !held.results.empty() || replaces_resumed);
            !made.ok()) {
            return report_failure(PROGRAM, made);
        }
        resume_note =
            "; the variants played are kept in " + path + ": run the same line with --resume " + path + " to go on";
    }
    // A failure keeps a checkpoint that holds variants, and says so.
    auto fail = [&](status failed) {
        // An empty checkpoint is worth nothing and would make the next run stop at the check
        // above, so it goes. The note is added to the message before it is reported.
        if (!checkpoint.has_variants) {
            checkpoint_remove(checkpoint);
        } else {
            failed.message += resume_note;
        }
        return report_failure(PROGRAM, failed);
    };

    output_set outputs;
    interrupt_cleanup on_interrupt;
    // These indexes mean something only when the matching file name is given, so each later write
    // repeats the test made here.
    std::size_t csv_entry = 0;
    std::size_t best_entry = 0;
    std::size_t html_entry = 0;
    const bool writes = !command.csv.empty() || !command.best.empty() || !command.html.empty();
    if (writes) {
        std::vector<std::string> kept;
        for (const std::string* name : {&command.csv, &command.best, &command.html}) {
            if (!name->empty()) {
                kept.push_back(*name);
            }
        }
        // The interrupt's line is printed as given: the checkpoint's name made printable here.
        const std::string interrupt_note = checkpoint.path.empty()
                                               ? std::string()
                                               : "; the variants played are kept in " + printable(checkpoint.path) +
                                                     ": run the same line with --resume " + printable(checkpoint.path) +
                                                     " to go on";
        // Arming comes before opening, as in the merge, and the outputs are opened before the
        // search: a file that cannot be opened ends the run before any time goes into playing.
        status opened = interrupt_cleanup_arm(on_interrupt, outputs, PROGRAM, untouched_outputs(kept) + interrupt_note);
        if (!command.csv.empty()) {
            csv_entry = output_set_add(outputs, command.csv, output_rules::single_file, "CSV ");
        }
        if (!command.best.empty()) {
            best_entry = output_set_add(outputs, command.best, output_rules::single_file, "best warrior ");
        }
        if (!command.html.empty()) {
            html_entry = output_set_add(outputs, command.html, output_rules::single_file, "page ");
        }
        if (opened.ok()) {
            opened = output_set_open(outputs);
        }
        if (!opened.ok()) {
            return fail(opened);
        }
    }

    const std::uint64_t size = grid_size(setup.constants);
    const auto budget = static_cast<std::uint64_t>(command.budget);
    progress_bar bar;
    bar.total = command.search == tune_search::grid ? std::min(size, budget) : std::min(size, budget);
    // The bar rewrites its own line, which makes sense only on a terminal.
    const bool show_progress = !command.quiet && isatty(STDERR_FILENO) == 1;
    tune_results all;
    // An alias into `all`, so the writers below see the variants added here. A variant's index in
    // this list is its identity from now on.
    std::vector<variant_result>& results = all.variants;
    run_tune_search(setup.constants, command.search, budget, command.parameters.seed,
                    [&](const std::vector<variant_values>& whole) {
                        // A shard plays its share of the one batch a grid or random search makes.
                        std::vector<variant_values> batch;
                        // The index in the whole batch decides the shard. Every shard must
                        // therefore generate the same batch in the same order, or variants would
                        // be played twice or left out.
                        for (std::size_t k = 0; k < whole.size(); ++k) {
                            if (!command.has_shard || variant_in_shard(k, command.shard_index, command.shard_count)) {
                                batch.push_back(whole[k]);
                            }
                        }
                        if (command.has_shard) {
                            shard_line =
                                tune_shard_line(shard_line, command.shard_index, command.shard_count, whole.size());
                            // The bar then counts this shard's variants instead of the whole
                            // run's.
                            bar.total = batch.size();
                        }
                        // The variants the resumed CSV holds keep their results; the others are played.
                        std::vector<variant_result> played(batch.size());
                        std::vector<variant_values> to_play;
                        // at[k] is the place in the batch of the k-th variant to play. With four
                        // variants and the second one held, it is 0, 2, 3, so fresh[1] goes to
                        // played[2].
                        std::vector<std::size_t> at;
                        for (std::size_t k = 0; k < batch.size(); ++k) {
                            if (auto found = held.results.find(batch[k]); found != held.results.end()) {
                                played[k] = found->second;
                            } else {
                                to_play.push_back(batch[k]);
                                at.push_back(k);
                            }
                        }
                        // Held variants count as done at once, and the played ones are added after
                        // the batch. With 3 of 8 held, the bar starts at 3 and `finished` carries
                        // it from there to 8.
                        bar.done_before += batch.size() - to_play.size();
                        play_progress progress{&bar, show_progress, &checkpoint, &setup, opponent_names.size()};
                        std::vector<variant_result> fresh =
                            play_variants(setup, to_play, command.threads, play_progress::done, &progress);
                        // Puts the new results back between the held ones, so the batch keeps the
                        // order in which the search made it.
                        for (std::size_t k = 0; k < at.size(); ++k) {
                            played[at[k]] = std::move(fresh[k]);
                        }
                        std::vector<double> scores;
                        for (variant_result& r : played) {
                            // Below any score a variant can make.
                            scores.push_back(r.assembled ? variant_score(r) : -1.0);
                            bar.best = std::max(bar.best, scores.back());
                            results.push_back(std::move(r));
                        }
                        bar.done_before += to_play.size();
                        // The search gets one score for each variant it handed out. A shard that
                        // played 4 of 10 returns its 4 scores and six of -1.
                        scores.resize(whole.size(), -1.0);
                        return scores;
                    });
    bar.clear();

    std::vector<std::size_t> ranked = rank_variants(results);
    if (command.confirm != 0) {
        // The best K again, with their own rounds and placements: a lucky variant falls back.
        tune_setup again = setup;
        // Zero confirmation rounds means as many as in the search. The changes go into a copy,
        // since the outputs below still describe the search by `setup`.
        again.parameters.rounds = command.confirm_rounds != 0 ? command.confirm_rounds : setup.parameters.rounds;
        again.parameters.seed = confirmation_seed(setup.parameters.seed);
        // Spread positions draw nothing from the seed: the middles of the search's steps instead.
        again.parameters.spread_midpoints = setup.parameters.positions == position_rule::spread;
        std::vector<std::size_t> chosen;
        std::vector<variant_values> batch;
        for (std::size_t k : ranked) {
            // Stopping at the first variant that did not assemble counts on the ranking to put
            // those last. With --confirm 5 and three that assembled, three are confirmed.
            if (chosen.size() == static_cast<std::uint64_t>(command.confirm) || !results[k].assembled) {
                break;
            }
            chosen.push_back(k);
            batch.push_back(results[k].values);
        }
        // The total grows instead of starting over: after 200 of 200, confirming ten goes on from
        // 200 of 210.
        bar.total += batch.size();
        // No checkpoint here: these results come from other rounds and another seed, and a resumed
        // search would take them for its own.
        play_progress progress{&bar, show_progress, nullptr, &again, opponent_names.size()};
        std::vector<variant_result> confirmed =
            play_variants(again, batch, command.threads, play_progress::done, &progress);
        bar.clear();
        // As long as `results`, so one index serves both lists; variants not chosen keep an empty
        // entry.
        all.confirmations.resize(results.size());
        for (std::size_t k = 0; k < chosen.size(); ++k) {
            all.confirmations[chosen[k]] = std::move(confirmed[k]);
        }
        // The order after confirmation replaces the search's, and the best file, the page and the
        // printed table all follow it.
        ranked = rank_confirmed(all, ranked);
    }
    status written = status_ok();
    if (!command.csv.empty()) {
        // The first line carries the run's identifier, which --resume looks for.
        written = output_set_write(outputs, csv_entry, shard_line + format_tune_csv(setup, opponent_names, all));
    }
    if (written.ok() && !command.best.empty()) {
        // The ranking puts assembled variants first, so if the top one failed to assemble, all of
        // them did.
        if (ranked.empty() || !results[ranked[0]].assembled) {
            written = status_error(error_code::assembly_errors,
                                   "no variant assembled, so there is no best to write to " + command.best);
        } else {
            // Confirmation may change which variant comes first, but the score, error and rounds
            // in the comment are those of the search.
            const variant_result& best = results[ranked[0]];
            const std::string comment = "tuned by warrior-tune: score " + format_score(variant_score(best)) +
                                        " (standard error " + format_score(variant_standard_error(best)) +
                                        ") against " + std::to_string(setup.opponents.size()) +
                                        (setup.opponents.size() == 1 ? " opponent, " : " opponents, ") +
                                        std::to_string(setup.parameters.rounds) + " rounds each";
            written = output_set_write(outputs, best_entry,
                                       write_tuned_source(setup.source, setup.constants, best.values, comment));
        }
    }
    if (written.ok() && !command.html.empty()) {
        written = output_set_write(outputs, html_entry, format_tune_page(setup, opponent_names, all, ranked));
    }
    if (written.ok() && writes) {
        // Committed only after every output was written, so a failure on the page also holds back
        // the CSV and the best warrior.
        written = output_set_commit(outputs);
    }
    if (!written.ok()) {
        // The unfinished outputs are dropped first; `fail` then decides about the checkpoint, from
        // which the played variants can still be resumed.
        output_set_discard(outputs);
        return fail(written);
    }
    // Must follow the commit: removed earlier, a failed commit would lose both the outputs and the
    // means to resume.
    checkpoint_remove(checkpoint);
    const std::string top = format_top_variants(setup, all, ranked, TUNE_TOP_VARIANTS);
    std::fwrite(top.data(), 1, top.size(), stdout);
    // Buffered text may fail only when flushed, so the flush decides the exit status; the files
    // are already in place by then.
    return std::fflush(stdout) == 0 ? 0 : 1;
}
